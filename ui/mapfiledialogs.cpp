// SPDX-License-Identifier: MIT
#include "ui/mapfiledialogs.h"

#include <QFileDialog>
#include <QImageReader>
#include <QMessageBox>
#include <QStringList>

namespace quillow {
namespace {

QString imageFilter() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("Images (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
}

std::optional<std::string> chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

}  // namespace

std::optional<std::string> QtMapFileDialogs::openPath(std::string_view title) {
    return chosen(QFileDialog::getOpenFileName(
        mParent, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), {},
        imageFilter()));
}

std::optional<std::string> QtMapFileDialogs::savePath(std::string_view title) {
    QFileDialog dialog(mParent,
                       QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), {},
                       QStringLiteral("PNG images (*.png)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(dialog.selectedFiles().constFirst());
}

void QtMapFileDialogs::showMessage(std::string_view message) {
    QMessageBox::information(
        mParent, QStringLiteral("Quillow"),
        QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
}

}  // namespace quillow
