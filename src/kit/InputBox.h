#pragma once

#include "runtime/Types.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kit {

// The runtime's input box: a modal dialog captioned with a title, a prompt above a one-line edit box that
// holds the initial text (all selected), and the buttons "确认输入(&O)" and "取消(&C)".
class InputBox : public QDialog
{
    Q_OBJECT

  public:
    // OK stores the typed text in *result and answers true; cancel or closing answers false and leaves
    // *result as it was. mode 1 is plain text (the only mode the program uses).
    static bool Ask(const runtime::Text& prompt, const runtime::Text& title, const runtime::Text& initial,
                    runtime::Text* result, int mode = 1, QWidget* owner = nullptr);

    // For tests: the next Ask shows nothing and answers this (one answer per call; queued in order).
    static void SetNextAnswerForTesting(bool ok, const runtime::Text& text = {});
    // For tests: what the last Ask was given.
    struct Request
    {
        runtime::Text prompt;
        runtime::Text title;
        runtime::Text initial;
    };
    static Request LastRequestForTesting();

    InputBox(const QString& prompt, const QString& title, const QString& initial, QWidget* owner);

    QLineEdit* Edit() const { return m_edit; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

  private:
    QLineEdit* m_edit;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace kit
