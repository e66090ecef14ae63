#pragma once

// A desktop of the test's own for whole-program tests: an X server (Xvfb) on a free display, a D-Bus session
// bus (dbus-daemon) with the test's connection to it, and the program run as a child process against both.
// On demand a window manager that frames windows as a desktop's does (openbox), an XEmbed system tray
// (trayer) and the mouse and keyboard of the display (xdotool).

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusError>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

class PrivateDesktop
{
  public:
    PrivateDesktop() = default;
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    ~PrivateDesktop()
    {
        StopProgram();
        Stop(m_tray);
        Stop(m_windowManager);
        Stop(m_monitor);
        if (!m_busName.isEmpty())
            QDBusConnection::disconnectFromBus(m_busName);
        Stop(m_bus);
        Stop(m_xserver);
    }

    // Starts the X server and the bus and connects the test to the bus. Empty on success, else what failed.
    QString Start()
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary directory");
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // -displayfd: the server takes the first free display and writes its number to our stdout.
        // -noreset: by default the server resets each time its last client leaves, and a client that
        // connects during a reset is turned away; before the program is up, every xdotool query was such a
        // last client, so the program now and then could not open the display, or a click was lost.
        m_xserver.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                         QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x1024x24")});
        const QByteArray display = FirstLine(m_xserver);
        if (display.isEmpty())
            return QStringLiteral("Xvfb did not start (scripts/install-deps.sh installs it)");
        m_display = QStringLiteral(":") + QString::fromLatin1(display);

        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1"),
                     QStringLiteral("--address=unix:path=") + m_dir.filePath(QStringLiteral("bus"))});
        m_busAddress = QString::fromLatin1(FirstLine(m_bus));
        if (m_busAddress.isEmpty())
            return QStringLiteral("dbus-daemon did not start (scripts/install-deps.sh installs it)");

        m_busName = QStringLiteral("velmora-test-") + QString::number(reinterpret_cast<quintptr>(this));
        if (!Bus().isConnected())
            return QStringLiteral("cannot connect to the private bus: ") + Bus().lastError().message();
        return {};
    }

    QDBusConnection Bus() const { return QDBusConnection::connectToBus(m_busAddress, m_busName); }

    // Runs a copy of the program from a directory of its own (its settings file goes there).
    bool StartProgram()
    {
        const QString program = m_dir.filePath(QStringLiteral("program/velmora"));
        QDir().mkpath(QFileInfo(program).path());
        if (!QFile::exists(program) && !QFile::copy(QStringLiteral(VELMORA_PROGRAM), program))
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* inherited : {"QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                                      "WAYLAND_DISPLAY", "XAUTHORITY"})
            env.remove(QString::fromLatin1(inherited));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("TMPDIR"), m_dir.path());
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(program, {});
        return m_program.waitForStarted(10000);
    }

    QProcess& Program() { return m_program; }

    // Starts openbox on the display; true once it manages the screen.
    bool StartWindowManager()
    {
        QProcessEnvironment env = XEnvironment();
        // The user's own openbox configuration stays out of the test.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        m_windowManager.setProcessEnvironment(env);
        // It runs the startup command once it manages the screen; the command's line comes to us after the
        // messages openbox prints itself.
        m_windowManager.start(QStringLiteral("openbox"),
                              {QStringLiteral("--startup"), QStringLiteral("echo openbox-ready")});
        for (QByteArray line = FirstLine(m_windowManager); !line.isEmpty();
             line = FirstLine(m_windowManager)) {
            if (line == "openbox-ready")
                return true;
        }
        return false;
    }

    // An XEmbed system tray along the top edge of the screen, from its left corner.
    bool StartXEmbedTray()
    {
        m_tray.setProcessEnvironment(XEnvironment());
        m_tray.start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                      QStringLiteral("left"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                      QStringLiteral("--width"), QStringLiteral("100"), QStringLiteral("--height"),
                      QStringLiteral("24"), QStringLiteral("--SetDockType"), QStringLiteral("false")});
        return m_tray.waitForStarted(10000);
    }

    struct XWindow
    {
        QString id;
        QRect geometry; // on the screen
        QString title;
    };

    // The program's windows that are on the screen.
    std::vector<XWindow> ProgramWindows()
    {
        std::vector<XWindow> windows;
        const QString ids = Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--pid"), QString::number(m_program.processId())});
        for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            XWindow window{id.trimmed(), {}, {}};
            int x = 0, y = 0, width = 0, height = 0;
            const QString shell =
                Xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window.id});
            for (const QString& line : shell.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QString value = line.section(QLatin1Char('='), 1);
                if (line.startsWith(QLatin1String("X=")))
                    x = value.toInt();
                else if (line.startsWith(QLatin1String("Y=")))
                    y = value.toInt();
                else if (line.startsWith(QLatin1String("WIDTH=")))
                    width = value.toInt();
                else if (line.startsWith(QLatin1String("HEIGHT=")))
                    height = value.toInt();
            }
            window.geometry = QRect(x, y, width, height);
            window.title = Xdotool({QStringLiteral("getwindowname"), window.id}).trimmed();
            windows.push_back(window);
        }
        return windows;
    }

    // Runs xdotool on the display (mouse and window queries); its output.
    QString Xdotool(const QStringList& arguments)
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(XEnvironment());
        xdotool.start(QStringLiteral("xdotool"), arguments);
        xdotool.waitForFinished(10000);
        return QString::fromUtf8(xdotool.readAllStandardOutput());
    }

    // Starts watching the bus for method calls that match rule (a D-Bus match rule); true once it watches.
    bool MonitorCalls(const QString& rule)
    {
        m_monitor.start(QStringLiteral("dbus-monitor"),
                        {QStringLiteral("--address"), m_busAddress, QStringLiteral("--profile"), rule});
        // A monitor is told that it lost its own name once it watches.
        return WaitForMonitorLine([](const QList<QByteArray>& fields) {
            return fields.value(0) == "sig" && fields.value(7) == "NameLost";
        });
    }

    // Waits for a watched call from someone other than the test itself.
    bool WaitForMonitoredCall()
    {
        const QByteArray self = Bus().baseService().toLatin1();
        return WaitForMonitorLine([&](const QList<QByteArray>& fields) {
            return fields.value(0) == "mc" && fields.value(3) != self;
        });
    }

    void StopProgram() { Stop(m_program); }

  private:
    QProcessEnvironment XEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        return env;
    }

    static QByteArray FirstLine(QProcess& process)
    {
        if (!process.waitForStarted(10000))
            return {};
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(10000))
                return {};
        }
        return process.readLine().trimmed();
    }

    template <typename Wanted> bool WaitForMonitorLine(Wanted wanted)
    {
        for (;;) {
            while (m_monitor.canReadLine()) {
                if (wanted(m_monitor.readLine().trimmed().split('\t')))
                    return true;
            }
            if (!m_monitor.waitForReadyRead(20000))
                return false;
        }
    }

    static void Stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QTemporaryDir m_dir;
    QProcess m_xserver;
    QProcess m_bus;
    QProcess m_program;
    QProcess m_monitor;
    QProcess m_tray;
    QProcess m_windowManager;
    QString m_display;
    QString m_busAddress;
    QString m_busName;
};
