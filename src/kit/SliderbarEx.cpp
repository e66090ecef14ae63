/*
 * A vertical QSlider that sets m_quiet around setRange and setValue, so a valueChanged they raise
 * synchronously, including one from clamping, never becomes positionChanged.
 */
#include "kit/SliderbarEx.h"

namespace kit {

SliderbarEx::SliderbarEx(QWidget* parent) : QSlider(Qt::Vertical, parent)
{
    setFocusPolicy(Qt::ClickFocus);
    connect(this, &QAbstractSlider::valueChanged, this, [this] {
        if (!m_quiet)
            emit positionChanged();
    });
}

void SliderbarEx::SetRange(int minimum, int maximum)
{
    m_quiet = true;
    setRange(minimum, maximum);
    m_quiet = false;
}

void SliderbarEx::SetPosition(int position)
{
    m_quiet = true;
    setValue(position);
    m_quiet = false;
}

} // namespace kit
