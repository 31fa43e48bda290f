// SPDX-License-Identifier: MIT
#include "ui/richtextbox.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quillow {
namespace {

// Marks a block that continues the one before it: no character lies between them.
constexpr int kJoinsPrevious = QTextFormat::UserProperty + 1;

bool joinsPrevious(const QTextBlock& block) {
    return block.blockFormat().boolProperty(kJoinsPrevious);
}

QTextBlockFormat withJoin(QTextBlockFormat format, bool joined) {
    if (joined)
        format.setProperty(kJoinsPrevious, true);
    else
        format.clearProperty(kJoinsPrevious);
    return format;
}

bool isBreak(QChar c) { return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator; }

// Where a block that starts at `from` ends: after the last blank within reach, so that the
// block's end falls where the line would have wrapped anyway; never inside a surrogate pair.
qsizetype blockEnd(QStringView line, qsizetype from) {
    constexpr qsizetype kBlankReach = 256;
    if (line.size() - from <= RichTextBox::kBlockLength) return line.size();
    qsizetype end = from + RichTextBox::kBlockLength;
    for (qsizetype i = end; i > end - kBlankReach; --i) {
        if (line[i - 1] == u' ') return i;
    }
    if (line[end - 1].isHighSurrogate()) --end;
    return end;
}

// What the user sees of a block's characters: a line separator (Shift+Enter) is a break.
void appendShown(QString& out, QStringView text) {
    const qsizetype at = out.size();
    out += text;
    for (qsizetype i = at; i < out.size(); ++i) {
        if (out[i] == QChar::LineSeparator) out[i] = u'\n';
    }
}

}  // namespace

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void RichTextBox::setText(std::string_view utf8) {
    setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void RichTextBox::setText(const QString& text) {
    // The text goes into a fresh document that no layout watches yet: filled in place, the
    // box's own document would lay out every block as it arrives, ten times slower. Like
    // setPlainText, the new text starts a fresh undo history; the old document, a child of
    // the box, is deleted by setDocument.
    auto* doc = new QTextDocument(this);
    doc->setDefaultFont(font());
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    insertLines(cursor, text);
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(true);
    setDocument(doc);
}

void RichTextBox::insertLines(QTextCursor& cursor, const QString& text) {
    const QStringView all(text);
    qsizetype lineStart = 0;
    bool firstLine = true;
    while (lineStart <= all.size()) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < all.size() && !isBreak(all[lineEnd])) ++lineEnd;
        if (!firstLine) cursor.insertBlock(withJoin(cursor.blockFormat(), false));
        firstLine = false;
        const QStringView line = all.sliced(lineStart, lineEnd - lineStart);
        for (qsizetype from = 0; from < line.size();) {
            const qsizetype end = blockEnd(line, from);
            if (from > 0) cursor.insertBlock(withJoin(cursor.blockFormat(), true));
            cursor.insertText(line.sliced(from, end - from).toString());
            from = end;
        }
        if (lineEnd >= all.size()) break;
        // "\r\n" is one break.
        if (all[lineEnd] == u'\r' && lineEnd + 1 < all.size() && all[lineEnd + 1] == u'\n')
            ++lineEnd;
        lineStart = lineEnd + 1;
    }
}

QString RichTextBox::text() const { return textBetween(0, document()->characterCount() - 1); }

QString RichTextBox::textBetween(int start, int end) const {
    QString out;
    if (end <= start) return out;
    for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        const int position = block.position();
        const int length = block.length() - 1;  // without the block's separator
        const int from = std::max(start - position, 0);
        const int to = std::min(end - position, length);
        if (to > from) {
            const QString blockText = block.text();
            appendShown(out, QStringView(blockText).sliced(from, to - from));
        }
        // The separator after this block lies within the range.
        const QTextBlock next = block.next();
        if (next.isValid() && position + length >= start && position + length < end &&
            !joinsPrevious(next))
            out += u'\n';
    }
    return out;
}

QMimeData* RichTextBox::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(textBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

bool RichTextBox::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText() || QTextEdit::canInsertFromMimeData(source);
}

void RichTextBox::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source->hasText()) return;
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insertLines(cursor, source->text());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void RichTextBox::keyPressEvent(QKeyEvent* event) {
    if (isReadOnly() || textCursor().hasSelection()) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    QTextCursor cursor = textCursor();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // A typed break is a real one, also inside a block that joins the one before.
        cursor.insertBlock(withJoin(cursor.blockFormat(), false));
    } else if (plain && key == Qt::Key_Backspace && cursor.atBlockStart() &&
               joinsPrevious(cursor.block())) {
        // Merge away the joins before the cursor, then delete the character the user sees.
        cursor.beginEditBlock();
        while (cursor.atBlockStart() && cursor.block().previous().isValid() &&
               joinsPrevious(cursor.block()))
            cursor.deletePreviousChar();
        if (!cursor.atStart()) cursor.deletePreviousChar();
        cursor.endEditBlock();
    } else if (plain && key == Qt::Key_Delete && cursor.atBlockEnd() &&
               cursor.block().next().isValid() && joinsPrevious(cursor.block().next())) {
        cursor.beginEditBlock();
        while (cursor.atBlockEnd() && cursor.block().next().isValid() &&
               joinsPrevious(cursor.block().next()))
            cursor.deleteChar();
        if (!cursor.atEnd()) cursor.deleteChar();
        cursor.endEditBlock();
    } else {
        QTextEdit::keyPressEvent(event);
        return;
    }
    setTextCursor(cursor);
    ensureCursorVisible();
    event->accept();
}

}  // namespace quillow
