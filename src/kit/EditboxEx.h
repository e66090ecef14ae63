/*
 * Declares the skinned single-line edit box, whose text is read and written as runtime::Text.
 */
#pragma once

#include "runtime/Types.h"

#include <QLineEdit>

namespace kit {

// Skinned single-line edit box.
class EditboxEx : public QLineEdit
{
    Q_OBJECT

  public:
    explicit EditboxEx(const runtime::Text& text = {}, QWidget* parent = nullptr);

    void SetText(const runtime::Text& text);
    runtime::Text Text() const;
};

} // namespace kit
