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
#include "ui/scenedialogs.h"
#include "ui/scenefileactions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <deque>
#include <fstream>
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

// Opens the one file it is given and picks the first of every list.
class SampleChoices : public quillow::SceneDialogs {
  public:
    std::string file;
    std::optional<std::string> openSceneFile(const std::string&) override { return file; }
    std::optional<std::string> saveObjFile(const std::string&) override { return std::nullopt; }
    std::optional<std::size_t> chooseOne(std::string_view, std::string_view,
                                         const std::vector<std::string>&) override {
        return 0;
    }
    std::optional<std::vector<std::size_t>> chooseSome(std::string_view, std::string_view,
                                                       const std::vector<std::string>& items,
                                                       std::size_t most) override {
        std::vector<std::size_t> all;
        for (std::size_t i = 0; i < items.size() && i < most; ++i) all.push_back(i);
        return all;
    }
};

// The window with its File menu open over it.
QPixmap withFileMenu(quillow::Form1& window) {
    QMenu* menu = window.fileMenu();
    const QPoint below = window.menuBar()->actionGeometry(menu->menuAction()).bottomLeft();
    menu->popup(window.mapToGlobal(window.menuBar()->mapTo(&window, below)));
    QApplication::processEvents();
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    painter.drawPixmap(window.mapFromGlobal(menu->pos()), menu->grab());
    painter.end();
    menu->hide();
    return picture;
}

template <class T>
T& control(QWidget& window, const char* name) {
    return quillow::testing::WindowDriver(window).control<T>(name);
}

void type(QWidget& window, const char* name, const char* text) {
    quillow::testing::WindowDriver(window).setText(name, QString::fromUtf8(text));
}

void click(QWidget& window, const char* name) {
    quillow::testing::WindowDriver(window).click(name);
}

// A real press on the picture at a point in twips.
void press(quillow::PictureBox& picture, double xTwips, double yTwips) {
    const QPointF at(xTwips / picture.twipsPerPixelX(), yTwips / picture.twipsPerPixelY());
    QMouseEvent event(QEvent::MouseButtonPress, at, picture.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&picture, &event);
}

bool save(QWidget& window, const QDir& folder, const char* file) {
    // Scroll areas show or hide their scroll bars in a queued call.
    QCoreApplication::processEvents();
    const QString path = folder.filePath(QLatin1String(file));
    if (window.grab().save(path, "PNG")) return true;
    std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The recent files and options these pictures leave go to a folder of their own.
    QTemporaryDir settings;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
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
    answers.answers = {"pine", "250"};
    click(main, "Command2");
    type(main, "Text2", "11");
    click(main, "Check2");
    click(main, "Check4");
    control<QCheckBox>(main, "chkAltitude").setChecked(true);
    click(main, "optParaHill");
    click(main, "Command1");

    // The map window: a few hills painted and shown in red, then forty objects over them.
    click(main, "Command4");
    quillow::Form2& map = *quillow.mapWindow();
    click(map, "Command3");
    auto& picture = control<quillow::PictureBox>(map, "Picture1");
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
    type(map, "txtSmallinator", "3");
    for (const Hill& hill : hills) {
        type(map, "txtAlt", hill.altitude);
        type(map, "txtRad", hill.radius);
        press(picture, hill.x, hill.y);
    }
    click(map, "Command1");
    type(map, "txtMax", "40");
    answers.answers = {"5"};
    click(map, "Command2");
    type(map, "Text5", "20");
    type(map, "Text6", "20");
    click(map, "Command5");
    type(map, "Text5", "500");
    type(map, "Text6", "500");
    map.setWindowTitle(QStringLiteral("Form2"));
    main.setWindowTitle(QStringLiteral("Quillow"));

    bool saved = save(main, folder, "main-window.png") && save(map, folder, "map-window.png");

    // A scene file open, its objects in the list, the File menu showing what can be done.
    QTemporaryDir files;
    SampleChoices choices;
    choices.file = files.filePath(QStringLiteral("forest.an8")).toStdString();
    std::ofstream(choices.file, std::ios::binary)
        << "header {\n  version { \"1.00\" }\n}\nobject { \"oak\"\n}\nobject { \"pine\"\n}\n"
           "scene { \"scene01\"\n  frames { 120 }\n}\n";
    quillow.setSceneDialogs(&choices);
    quillow.mainSceneActions().openAction()->trigger();
    quillow.mainSceneActions().useObjectsAction()->trigger();
    main.show();
    main.raise();
    const QPixmap menu = withFileMenu(main);
    const QString path = folder.filePath(QStringLiteral("scene-file.png"));
    if (!menu.save(path, "PNG")) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
        saved = false;
    }
    return saved && !answers.failed ? 0 : 1;
}
