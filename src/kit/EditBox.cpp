/*
 * Builds a frame that holds either a QPlainTextEdit or a QLineEdit, never both. Exactly one of
 * m_lines and m_line is set, and each method picks its branch by which pointer is non-null. Text
 * going into a multi-line editor has CR LF turned into LF, and text read back has every LF turned
 * into CR LF.
 */
#include "kit/EditBox.h"

#include "kit/QtText.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kit {

EditBox::EditBox(bool multiLine, QWidget* parent) : QFrame(parent), m_multiLine(multiLine)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* editor = nullptr;
    if (multiLine) {
        m_lines = new QPlainTextEdit(this);
        // The multi-line editor has no scroll bars, and Tab moves the focus instead of inserting a
        // tab character.
        m_lines->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_lines->setTabChangesFocus(true);
        editor = m_lines;
    } else {
        m_line = new QLineEdit(this);
        editor = m_line;
    }
    editor->setObjectName(QStringLiteral("editor"));
    QPalette colours = editor->palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    editor->setPalette(colours);
    layout->addWidget(editor);
    // Focus given to the frame passes on to the inner editor, so the frame can be focused as if it
    // were the editor.
    setFocusProxy(editor);
}

void EditBox::SetText(const runtime::Text& text)
{
    QString qtext = ToQString(text);
    if (m_lines) {
        // Only CR LF pairs are changed; a lone CR stays in the text.
        qtext.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        m_lines->setPlainText(qtext);
    } else {
        m_line->setText(qtext);
    }
}

runtime::Text EditBox::Text() const
{
    if (m_line)
        return FromQString(m_line->text());
    QString qtext = m_lines->toPlainText();
    // Example: "a\nb" in the editor is returned as "a\r\nb".
    qtext.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return FromQString(qtext);
}

QWidget* EditBox::Editor() const
{
    return m_lines ? static_cast<QWidget*>(m_lines) : static_cast<QWidget*>(m_line);
}

} // namespace kit
