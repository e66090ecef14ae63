/*
 * Builds a skinned push button that converts its caption between runtime::Text and QString, uses
 * the kit's control font, never takes keyboard focus and shows a hand cursor. Its style sheet
 * gives it a blue-bordered gradient face that lightens on hover and turns flat when pressed.
 */
#include "kit/ButtonEx.h"

#include "kit/Fonts.h"
#include "kit/QtText.h"

namespace kit {

ButtonEx::ButtonEx(const runtime::Text& caption, QWidget* parent) : QPushButton(ToQString(caption), parent)
{
    setFont(ControlFont());
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral(
        "QPushButton { color: #13335c; border: 1px solid #4a78b4; border-radius: 3px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfeff, stop:1 #cfe0f5); }"
        "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 "
        "#e0ecfa); }"
        "QPushButton:pressed { background: #b6cde9; }"));
}

void ButtonEx::SetCaption(const runtime::Text& caption)
{
    setText(ToQString(caption));
}

runtime::Text ButtonEx::Caption() const
{
    return FromQString(text());
}

} // namespace kit
