/*
 * Gives a QLineEdit a thin blue border with black text on white through a style sheet, and
 * converts its text to and from runtime::Text.
 */
#include "kit/EditboxEx.h"

#include "kit/QtText.h"

namespace kit {

EditboxEx::EditboxEx(const runtime::Text& text, QWidget* parent) : QLineEdit(ToQString(text), parent)
{
    setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid #7a9cc8; border-radius: 2px; background: white;"
                       " color: black; }"));
}

void EditboxEx::SetText(const runtime::Text& text)
{
    setText(ToQString(text));
}

runtime::Text EditboxEx::Text() const
{
    return FromQString(text());
}

} // namespace kit
