#pragma once

#include "runtime/Types.h"

#include <QCheckBox>

namespace kit {

// Skinned check box. checkToggled() is raised after a user click has changed the state; setting the
// checked property from code raises nothing.
class ChoiceboxEx : public QCheckBox
{
    Q_OBJECT

public:
    explicit ChoiceboxEx(const runtime::Text& caption = {}, QWidget* parent = nullptr);

    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked);

    void SetCaption(const runtime::Text& caption);
    runtime::Text Caption() const;

signals:
    void checkToggled();
};

} // namespace kit
