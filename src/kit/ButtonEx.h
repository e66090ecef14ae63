#pragma once

#include "runtime/Types.h"

#include <QPushButton>

namespace kit {

// Skinned push button. Its event is QAbstractButton::clicked, raised after a user click.
class ButtonEx : public QPushButton
{
    Q_OBJECT

  public:
    explicit ButtonEx(const runtime::Text& caption = {}, QWidget* parent = nullptr);

    void SetCaption(const runtime::Text& caption);
    runtime::Text Caption() const;
};

} // namespace kit
