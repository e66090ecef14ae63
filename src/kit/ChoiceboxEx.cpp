/*
 * Wraps a check box so that an atomic flag mirrors its checked state for readers on other threads,
 * while checkToggled is emitted only for user clicks.
 */
#include "kit/ChoiceboxEx.h"

#include "kit/Fonts.h"
#include "kit/QtText.h"

namespace kit {

ChoiceboxEx::ChoiceboxEx(const runtime::Text& caption, QWidget* parent)
    : QCheckBox(ToQString(caption), parent)
{
    setFont(ControlFont());
    setFocusPolicy(Qt::NoFocus);
    // toggled fires for changes from SetChecked and from clicks alike, so m_checked always follows
    // the widget's state.
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) { m_checked = checked; });
    // clicked comes after the state has changed, and only from the user.
    connect(this, &QAbstractButton::clicked, this, [this] { emit checkToggled(); });
}

void ChoiceboxEx::SetChecked(bool checked)
{
    setChecked(checked);
}

void ChoiceboxEx::SetCaption(const runtime::Text& caption)
{
    setText(ToQString(caption));
}

runtime::Text ChoiceboxEx::Caption() const
{
    return FromQString(text());
}

} // namespace kit
