// SPDX-License-Identifier: MIT
#include "ui/mapfiledialogs.h"

#include <QFileDialog>
#include <QImageReader>
#include <QMessageBox>
#include <QStringList>

namespace quillow {
namespace {

// Asks for map files with Qt's modal choosers and shows notices, turning each answer into an
// optional UTF-8 path where none means cancelled. Titles and messages come in as UTF-8 and pass
// through qtext; picked paths leave through chosen.
QString imageFilter() {
    QStringList patterns;
    // The list depends on the image plugins present; png and bmp would give "*.png *.bmp".
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("Images (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
}

std::optional<std::string> chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

// The length is passed along because a string_view need not end in a null.
QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Qt's own dialog, so that it looks and behaves alike on every desktop.
std::optional<std::string> QtMapFileDialogs::openPath(std::string_view title) {
    // mParent turns null once its widget is destroyed; the dialog then opens without a parent.
    QFileDialog dialog(mParent, qtext(title), {}, imageFilter());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(dialog.selectedFiles().constFirst());
}

std::optional<std::string> QtMapFileDialogs::savePath(std::string_view title) {
    QFileDialog dialog(mParent, qtext(title), {}, QStringLiteral("PNG images (*.png)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added when the typed name has no suffix: "hills" becomes "hills.png".
    dialog.setDefaultSuffix(QStringLiteral("png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(dialog.selectedFiles().constFirst());
}

void QtMapFileDialogs::showMessage(std::string_view message) {
    QMessageBox::information(mParent, QStringLiteral("Quillow"), qtext(message));
}

}  // namespace quillow
