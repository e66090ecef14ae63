#pragma once

#include "runtime/Types.h"

#include <QCheckBox>

#include <atomic>

namespace kit {

// Skinned check box. checkToggled() is raised after a user click has changed the state; setting the
// checked property from code raises nothing.
class ChoiceboxEx : public QCheckBox
{
    Q_OBJECT

  public:
    explicit ChoiceboxEx(const runtime::Text& caption = {}, QWidget* parent = nullptr);

    // Readable from any thread (the scan worker reads the pop-up box).
    bool Checked() const { return m_checked.load(); }
    void SetChecked(bool checked);

    void SetCaption(const runtime::Text& caption);
    runtime::Text Caption() const;

  signals:
    void checkToggled();

  private:
    std::atomic<bool> m_checked{false};
};

} // namespace kit
