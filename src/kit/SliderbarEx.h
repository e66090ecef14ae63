#pragma once

#include <QSlider>

namespace kit {

// Skinned vertical slider. positionChanged() is raised after the user moved it (mouse or keys); setting
// the range or position from code raises nothing.
class SliderbarEx : public QSlider
{
    Q_OBJECT

  public:
    explicit SliderbarEx(QWidget* parent = nullptr);

    void SetRange(int minimum, int maximum);
    int Minimum() const { return minimum(); }
    int Maximum() const { return maximum(); }

    // Clamped to the range.
    void SetPosition(int position);
    int Position() const { return value(); }

  signals:
    void positionChanged();

  private:
    bool m_quiet = false;
};

} // namespace kit
