/*
 * Builds a modal prompt dialog with a wrapping label, a preselected line edit, and OK and cancel
 * buttons wired to accept and reject; Ask shows it and copies the edit's text out on OK. Tests can
 * queue answers, which Ask consumes in order instead of showing the dialog. Every Ask first
 * records its prompt, title and initial text, so the last request can be read back even when a
 * queued answer was used. The queue and the record live in one process-wide state guarded by a
 * mutex.
 */
#include "kit/InputBox.h"

#include "kit/QtText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <deque>
#include <mutex>

namespace kit {

namespace {

struct Answer
{
    bool ok;
    runtime::Text text;
};

// Shared by all InputBox calls; lock guards both answers and last.
struct TestState
{
    std::mutex lock;
    std::deque<Answer> answers;
    InputBox::Request last;
};

TestState& State()
{
    static TestState state;
    return state;
}

} // namespace

InputBox::InputBox(const QString& prompt, const QString& title, const QString& initial, QWidget* owner)
    : QDialog(owner)
{
    setWindowTitle(title);
    setModal(true);
    auto* label = new QLabel(prompt, this);
    label->setWordWrap(true);
    m_edit = new QLineEdit(initial, this);
    m_edit->setObjectName(QStringLiteral("inputEdit"));
    // Selecting the whole initial text means the first keystroke replaces it.
    m_edit->selectAll();
    m_ok = new QPushButton(QStringLiteral("确认输入(&O)"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    // As the default button, OK is pressed when Enter is hit in the edit box.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);
    m_edit->setFocus();
    setMinimumWidth(320);
}

bool InputBox::Ask(const runtime::Text& prompt, const runtime::Text& title, const runtime::Text& initial,
                   runtime::Text* result, int mode, QWidget* owner)
{
    (void)mode; // plain text entry
    {
        TestState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        state.last = Request{prompt, title, initial};
        if (!state.answers.empty()) {
            const Answer answer = state.answers.front();
            state.answers.pop_front();
            // A queued cancel, like a real one, leaves *result untouched, and a null result
            // pointer simply receives nothing.
            if (answer.ok && result)
                *result = answer.text;
            return answer.ok;
        }
    }
    InputBox box(ToQString(prompt), ToQString(title), ToQString(initial), owner);
    // exec runs a local event loop until the dialog closes; closing it from the window frame
    // counts as a reject.
    if (box.exec() != QDialog::Accepted)
        return false;
    if (result)
        *result = FromQString(box.m_edit->text());
    return true;
}

void InputBox::SetNextAnswerForTesting(bool ok, const runtime::Text& text)
{
    TestState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.answers.push_back(Answer{ok, text});
}

InputBox::Request InputBox::LastRequestForTesting()
{
    TestState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.last;
}

} // namespace kit
