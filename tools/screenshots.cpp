// SPDX-License-Identifier: MIT
// Makes the README's pictures from the real windows: both windows with sample content,
// saved as PNG files into the folder given (docs/ by default). Runs on any platform
// plugin; scripts/screenshots.sh runs it offscreen.
#include "core/dialogs.h"
#include "support/windowdriver.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/picturebox.h"
#include "ui/quillowapp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>

#include <cstdio>
#include <deque>
#include <string>

namespace {

// Answers every prompt from a list and every question with No.
class SampleAnswers : public quillow::Dialogs {
  public:
    std::deque<std::string> answers;
    std::string promptText(std::string_view, std::optional<std::string_view>,
                           std::optional<std::string_view>) override {
        if (answers.empty()) return {};
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool askYesNo(std::string_view) override { return false; }
    void showFailure(std::string_view message) override {
        std::fprintf(stderr, "screenshots: %.*s\n", static_cast<int>(message.size()),
                     message.data());
        failed = true;
    }
    bool failed = false;
};

// A real press on the picture at a point in twips.
void press(quillow::PictureBox& picture, double xTwips, double yTwips) {
    const QPointF at(xTwips / picture.twipsPerPixelX(), yTwips / picture.twipsPerPixelY());
    QMouseEvent event(QEvent::MouseButtonPress, at, picture.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&picture, &event);
}

bool save(QWidget& window, const QDir& folder, const char* file) {
    const QString path = folder.filePath(QLatin1String(file));
    if (window.grab().save(path, "PNG")) return true;
    std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs"));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "screenshots: cannot create %s\n", qPrintable(folder.path()));
        return 1;
    }

    quillow::QuillowApp quillow([] { return std::uint64_t{2024}; });
    SampleAnswers answers;
    quillow.setDialogs(&answers);
    quillow.start();

    // The main window: a second tree name, shadows, and a run of twelve trees on a hill.
    quillow::Form1& main = quillow.mainWindow();
    const quillow::testing::WindowDriver mainWindow(main);
    answers.answers = {"pine", "250"};
    mainWindow.click("Command2");
    mainWindow.setText("Text2", "11");
    mainWindow.click("Check2");
    mainWindow.click("Check4");
    mainWindow.control<QCheckBox>("chkAltitude").setChecked(true);
    mainWindow.click("optParaHill");
    mainWindow.click("Command1");

    // The map window: a few hills painted and shown in red, then forty objects over them.
    mainWindow.click("Command4");
    quillow::Form2& map = *quillow.mapWindow();
    const quillow::testing::WindowDriver mapWindow(map);
    mapWindow.click("Command3");
    auto& picture = mapWindow.control<quillow::PictureBox>("Picture1");
    struct Hill {
        const char* altitude;
        const char* radius;
        double x, y;
    };
    const Hill hills[] = {{"255", "1500", 1500, 1600},
                          {"180", "1100", 3400, 1200},
                          {"220", "900", 3600, 3600},
                          {"120", "1300", 1400, 3900},
                          {"90", "700", 2500, 2600}};
    mapWindow.setText("txtSmallinator", "3");
    for (const Hill& hill : hills) {
        mapWindow.setText("txtAlt", hill.altitude);
        mapWindow.setText("txtRad", hill.radius);
        press(picture, hill.x, hill.y);
    }
    mapWindow.click("Command1");
    mapWindow.setText("txtMax", "40");
    answers.answers = {"5"};
    mapWindow.click("Command2");
    mapWindow.setText("Text5", "20");
    mapWindow.setText("Text6", "20");
    mapWindow.click("Command5");
    mapWindow.setText("Text5", "500");
    mapWindow.setText("Text6", "500");
    map.setWindowTitle(QStringLiteral("Form2"));
    main.setWindowTitle(QStringLiteral("Quillow"));

    const bool saved = save(main, folder, "main-window.png") && save(map, folder, "map-window.png");
    return saved && !answers.failed ? 0 : 1;
}
