// SPDX-License-Identifier: MIT
#include "ui/scenetextedit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <memory>

namespace quillow {
namespace {

// Set in the block format of a block that starts a record other than the first.
constexpr int kRecordStart = QTextFormat::UserProperty + 1;

bool startsRecord(const QTextBlock& block) {
    return block.blockFormat().boolProperty(kRecordStart);
}

// Whether the key types its text, as the box itself decides it.
bool insertsText(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.isEmpty()) return false;
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format) return true;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return c.isPrint() || c.category() == QChar::Other_PrivateUse ||
           (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

SceneTextEdit::SceneTextEdit(const QString& text, QWidget* parent) : QPlainTextEdit(text, parent) {}

void SceneTextEdit::setSceneText(std::string_view text, std::span<const std::size_t> recordEnds) {
    // Clears the undo history and scrolls to the top, as setting a whole text does.
    setPlainText(QString());
    QTextDocument* document = this->document();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    QTextBlockFormat recordBreak = cursor.blockFormat();
    recordBreak.setProperty(kRecordStart, true);
    std::size_t begin = 0;
    const auto addRecord = [&](std::size_t end) {
        if (begin != 0) cursor.insertBlock(recordBreak);
        // Each record on its own reads its line breaks as setting the whole text would:
        // records begin and end with a blank, so none is split across two of them.
        const int recordBlock = cursor.blockNumber();
        const int recordStart = cursor.position();
        cursor.insertText(fromUtf8(text.substr(begin, end - begin)));
        // Breaks inside a record came from its own text; only its first block is marked.
        if (cursor.blockNumber() != recordBlock) unmarkBreaksWithin(recordStart, cursor.position());
        begin = end;
    };
    for (const std::size_t end : recordEnds)
        if (end > begin && end <= text.size()) addRecord(end);
    if (begin < text.size() || text.empty()) addRecord(text.size());
    cursor.endEditBlock();
    document->setUndoRedoEnabled(true);
    moveCursor(QTextCursor::Start);
}

QString SceneTextEdit::sceneText() const { return withoutRecordBreaks(toPlainText(), 0); }

QString SceneTextEdit::withoutRecordBreaks(const QString& plain, int from) const {
    const int to = from + static_cast<int>(plain.size());
    QString joined;
    joined.reserve(plain.size());
    int copied = from;
    // A record's block starts just after its break: the break is the character before it.
    for (QTextBlock block = document()->findBlock(from).next(); block.isValid();
         block = block.next()) {
        const int blockBreak = block.position() - 1;
        if (blockBreak >= to) break;
        if (blockBreak < from || !startsRecord(block)) continue;
        joined.append(QStringView(plain).mid(copied - from, blockBreak - copied));
        copied = blockBreak + 1;
    }
    joined.append(QStringView(plain).mid(copied - from));
    return joined;
}

QMimeData* SceneTextEdit::createMimeDataFromSelection() const {
    const QTextCursor selection = textCursor();
    auto* data = new QMimeData;
    data->setText(withoutRecordBreaks(QTextDocumentFragment(selection).toPlainText(),
                                      selection.selectionStart()));
    return data;
}

void SceneTextEdit::unmarkBreaksWithin(int from, int to) {
    QTextCursor cursor(document());
    for (QTextBlock block = document()->findBlock(from).next();
         block.isValid() && block.position() <= to; block = block.next()) {
        if (!startsRecord(block)) continue;
        QTextBlockFormat format = block.blockFormat();
        format.clearProperty(kRecordStart);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

void SceneTextEdit::restoreMark(int position, bool marked) {
    const QTextBlock block = document()->findBlock(position);
    if (block.position() != position || startsRecord(block) == marked) return;
    QTextBlockFormat format = block.blockFormat();
    if (marked)
        format.setProperty(kRecordStart, true);
    else
        format.clearProperty(kRecordStart);
    QTextCursor(block).setBlockFormat(format);
}

void SceneTextEdit::removeSelection(QTextCursor& cursor) {
    const int from = cursor.selectionStart();
    const bool marked = startsRecord(document()->findBlock(from));
    cursor.removeSelectedText();
    restoreMark(from, marked);
}

void SceneTextEdit::keyPressEvent(QKeyEvent* event) {
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const bool plainKey = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool backspace = event->key() == Qt::Key_Backspace;
    const bool del = event->key() == Qt::Key_Delete;
    const bool newLine = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                         !(event->modifiers() & Qt::ShiftModifier);
    const bool typed = insertsText(*event);
    const bool cut = event->matches(QKeySequence::Cut);
    const bool paste = event->matches(QKeySequence::Paste);
    QTextCursor cursor = textCursor();
    const Qt::KeyboardModifiers moveModifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool step = (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) &&
                      (moveModifiers == Qt::NoModifier || moveModifiers == Qt::ShiftModifier);
    if (step) {
        // A break between records is no character to step over: cross it first.
        const auto mode =
            moveModifiers == Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
        if (event->key() == Qt::Key_Right && cursor.atBlockEnd() &&
            startsRecord(cursor.block().next()))
            cursor.movePosition(QTextCursor::NextCharacter, mode);
        else if (event->key() == Qt::Key_Left && cursor.atBlockStart() &&
                 startsRecord(cursor.block()) && cursor.block().previous().isValid())
            cursor.movePosition(QTextCursor::PreviousCharacter, mode);
        setTextCursor(cursor);
    }
    if (!(backspace || del || newLine || typed || cut || paste)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }

    // One undo step for the edit and any mark it restores.
    cursor.beginEditBlock();
    if (cursor.hasSelection() && !paste) {
        if (cut) copy();
        removeSelection(cursor);
        setTextCursor(cursor);
        if (backspace || del || cut) {
            cursor.endEditBlock();
            return;
        }
    } else if ((backspace || del) && plainKey) {
        // The character beside the cursor in the joined text: breaks between records are
        // not characters.
        if (backspace) {
            while (cursor.atBlockStart() && startsRecord(cursor.block()) &&
                   cursor.block().previous().isValid())
                cursor.movePosition(QTextCursor::PreviousCharacter);
            cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        } else {
            while (cursor.atBlockEnd() && startsRecord(cursor.block().next()))
                cursor.movePosition(QTextCursor::NextCharacter);
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        }
        if (cursor.hasSelection()) removeSelection(cursor);
        setTextCursor(cursor);
        cursor.endEditBlock();
        return;
    }
    const int from = textCursor().selectionStart();
    QPlainTextEdit::keyPressEvent(event);
    unmarkBreaksWithin(from, textCursor().position());
    cursor.endEditBlock();
}

void SceneTextEdit::insertFromMimeData(const QMimeData* source) {
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    if (cursor.hasSelection()) {
        removeSelection(cursor);
        setTextCursor(cursor);
    }
    const int from = cursor.position();
    QPlainTextEdit::insertFromMimeData(source);
    unmarkBreaksWithin(from, textCursor().position());
    cursor.endEditBlock();
}

void SceneTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The menu's Cut and Delete remove the selection themselves. The menu is run here, to
    // its end, so that the mark is put right within the same undo step.
    const std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    if (!menu) return;
    QTextCursor cursor = textCursor();
    const int from = cursor.selectionStart();
    const bool marked = startsRecord(document()->findBlock(from));
    const int revision = document()->revision();
    cursor.beginEditBlock();
    menu->exec(event->globalPos());
    if (document()->revision() != revision && from < document()->characterCount())
        restoreMark(from, marked);
    cursor.endEditBlock();
}

}  // namespace quillow
