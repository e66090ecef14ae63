#pragma once

#include "runtime/Types.h"

#include <QFrame>

class QLineEdit;
class QPlainTextEdit;

namespace kit {

// The runtime's plain edit box, black text on white: single-line, or multi-line without scroll bars.
// A multi-line box hands its text over with CR LF line breaks and takes either CR LF or LF.
class EditBox : public QFrame
{
    Q_OBJECT

  public:
    explicit EditBox(bool multiLine = false, QWidget* parent = nullptr);

    bool MultiLine() const { return m_multiLine; }

    void SetText(const runtime::Text& text);
    runtime::Text Text() const;

    // The inner editor (a QLineEdit or a QPlainTextEdit) that takes the keys. For tests.
    QWidget* Editor() const;

  private:
    bool m_multiLine;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_lines = nullptr;
};

} // namespace kit
