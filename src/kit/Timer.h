#pragma once

#include <QObject>
#include <QTimer>

namespace kit {

// The runtime's timer control: tick() every interval milliseconds while running.
class Timer : public QObject
{
    Q_OBJECT

  public:
    explicit Timer(QObject* parent = nullptr);

    // Sets the interval and starts the timer; 0 or less stops it.
    void SetInterval(int milliseconds);
    int Interval() const { return m_interval; }
    bool Running() const { return m_timer.isActive(); }

  signals:
    void tick();

  private:
    QTimer m_timer;
    int m_interval = 0;
};

} // namespace kit
