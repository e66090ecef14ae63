/*
 * Checks kit::InputBox and kit::FileDialog both through their testing hooks, which queue canned
 * answers, and through the real modal dialogs. Ask and Open block in the dialog's own event loop,
 * so WhenModalIsUp schedules its action before the call; the zero-delay timer fires once that loop
 * runs, waits for the modal widget of the wanted type, then reads its texts and answers it by
 * button, close, accept or reject. Cancelled dialogs are checked to leave the earlier result
 * untouched, and filter strings are checked against the Qt filter text they turn into.
 */
#include "kit/FileDialog.h"
#include "kit/InputBox.h"
#include "platform/CodePage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

runtime::Text Gbk(const char* utf8)
{
    return platform::GbkFromUtf8(utf8);
}

// Runs action on the modal dialog of type T once it is up (the event loop of exec() runs it).
template <typename T> void WhenModalIsUp(std::function<void(T*)> action)
{
    // The timer fires in whichever event loop runs next, here the modal exec(), where the dialog
    // may not be active yet; qWaitFor turns the loop until it is, up to its default time-out.
    QTimer::singleShot(0, [action] {
        T* dialog = nullptr;
        const bool up = QTest::qWaitFor([&] {
            dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            return dialog != nullptr;
        });
        // If no dialog appears, the action is skipped and the test's own expectations fail instead
        // of touching a null pointer.
        if (up)
            action(dialog);
    });
}

TEST(InputBoxTest, TestAnswersAreUsedInOrderAndCancelLeavesTheResult)
{
    // Queued answers are used one per Ask, in the order set: accept with a name, cancel, accept
    // with empty text.
    kit::InputBox::SetNextAnswerForTesting(true, Gbk("李四"));
    kit::InputBox::SetNextAnswerForTesting(false, "ignored");
    kit::InputBox::SetNextAnswerForTesting(true, "");

    runtime::Text result = "before";
    EXPECT_TRUE(kit::InputBox::Ask(Gbk("请输入修改后的信息"), Gbk("修改名字"), Gbk("张三"), &result));
    EXPECT_EQ(result, Gbk("李四"));
    // The request records what the last Ask passed, read back without a dialog.
    const kit::InputBox::Request request = kit::InputBox::LastRequestForTesting();
    EXPECT_EQ(request.prompt, Gbk("请输入修改后的信息"));
    EXPECT_EQ(request.title, Gbk("修改名字"));
    EXPECT_EQ(request.initial, Gbk("张三"));

    // The cancel leaves result as the previous Ask set it; "ignored" never reaches it.
    EXPECT_FALSE(kit::InputBox::Ask("p", "t", "i", &result));
    EXPECT_EQ(result, Gbk("李四"));

    EXPECT_TRUE(kit::InputBox::Ask("p", "t", "i", &result));
    // An accepted empty answer does overwrite the result.
    EXPECT_EQ(result, "");
}

TEST(InputBoxTest, TheRealDialogShowsItsTextsAndAnswersByButton)
{
    struct Case
    {
        const char* name;
        std::function<void(kit::InputBox*)> act;
        bool answer;
        runtime::Text expected;
    };
    const Case cases[] = {
        {"confirm typed text",
         [](kit::InputBox* box) {
             // The initial text is selected, so typing replaces it.
             QTest::keyClicks(box->Edit(), "new");
             QTest::mouseClick(box->OkButton(), Qt::LeftButton);
         },
         true, "new"},
        {"confirm unchanged", [](kit::InputBox* box) { box->OkButton()->click(); }, true, Gbk("旧文本")},
        {"cancel", [](kit::InputBox* box) { box->CancelButton()->click(); }, false, "kept"},
        {"close", [](kit::InputBox* box) { box->close(); }, false, "kept"},
    };
    for (const Case& c : cases) {
        // Filled in by the action while the dialog is up, and checked after Ask returns.
        QString title, prompt, initial;
        bool allSelected = false;
        WhenModalIsUp<kit::InputBox>([&, act = c.act](kit::InputBox* box) {
            title = box->windowTitle();
            initial = box->Edit()->text();
            allSelected = box->Edit()->selectedText() == initial;
            // Both button texts are joined with "|" to check them at once; "&" marks each mnemonic
            // key.
            prompt = box->OkButton()->text() + QLatin1Char('|') + box->CancelButton()->text();
            act(box);
        });
        runtime::Text result = "kept";
        // Ask returns true only for the two confirming cases; cancelling or closing leaves result
        // at "kept".
        EXPECT_EQ(kit::InputBox::Ask(Gbk("请输入修改后的信息"), Gbk("修改时间"), Gbk("旧文本"), &result),
                  c.answer)
            << c.name;
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(title, QStringLiteral("修改时间"));
        EXPECT_EQ(initial, QStringLiteral("旧文本"));
        EXPECT_TRUE(allSelected);
        EXPECT_EQ(prompt, QStringLiteral("确认输入(&O)|取消(&C)"));
    }
}

TEST(FileDialogTest, FilterTextsBecomeQtFilters)
{
    // A lone word becomes a filter on every file; the pipe form alternates name and patterns,
    // semicolons become spaces, pairs are joined by ";;", and an unpaired trailing name is
    // dropped.
    const struct
    {
        const char* filter;
        const char* expected;
    } cases[] = {
        {"bmp", "bmp (*)"},
        {"", "(*)"},
        {"Pictures|*.bmp;*.png|All|*.*", "Pictures (*.bmp *.png);;All (*.*)"},
        {"Bitmaps|*.bmp|dangling", "Bitmaps (*.bmp)"},
    };
    for (const auto& c : cases) {
        kit::FileDialog dialog;
        dialog.SetFilter(c.filter);
        EXPECT_EQ(dialog.QtFilter(), QString::fromUtf8(c.expected)) << c.filter;
    }
}

TEST(FileDialogTest, TestResultsSetTheFileNameOnlyOnOk)
{
    kit::FileDialog dialog;
    EXPECT_EQ(dialog.FileName(), "");
    // Two results are queued; each Open takes the next.
    kit::FileDialog::SetNextResultForTesting(true, "/tmp/skin.bmp");
    kit::FileDialog::SetNextResultForTesting(false, "/tmp/other.bmp");
    EXPECT_TRUE(dialog.Open());
    EXPECT_EQ(dialog.FileName(), "/tmp/skin.bmp");
    // The cancelled Open keeps the name from the accepted one.
    EXPECT_FALSE(dialog.Open());
    EXPECT_EQ(dialog.FileName(), "/tmp/skin.bmp");
}

TEST(FileDialogTest, TheRealDialogOpensInTheInitialDirectoryAndReturnsTheChosenPath)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // Latin, Chinese and Korean characters in the name check that the path survives the local
    // 8-bit file-name encoding both ways.
    const QString path = directory.filePath(QStringLiteral("皮肤-ñ-문서.bmp"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("BM");
    }
    kit::FileDialog dialog;
    dialog.SetTitle(Gbk("选择图片所在路径"));
    dialog.SetFilter("bmp");
    dialog.SetDefaultExtension("bmp");
    // The directory is handed over in the file-system encoding, as a byte string.
    dialog.SetInitialDirectory(QFile::encodeName(directory.path()).toStdString());

    QString titleSeen, directorySeen;
    WhenModalIsUp<QFileDialog>([&](QFileDialog* box) {
        titleSeen = box->windowTitle();
        directorySeen = box->directory().absolutePath();
        box->selectFile(QStringLiteral("皮肤-ñ-문서.bmp"));
        // Accepting with the file selected ends exec() with that file chosen.
        QMetaObject::invokeMethod(box, "accept");
    });
    ASSERT_TRUE(dialog.Open());
    EXPECT_EQ(titleSeen, QStringLiteral("选择图片所在路径"));
    EXPECT_EQ(directorySeen, QDir(directory.path()).absolutePath());
    // FileName comes back in the same encoding as the path given.
    EXPECT_EQ(dialog.FileName(), QFile::encodeName(path).toStdString());

    // Cancelling keeps the name.
    WhenModalIsUp<QFileDialog>([&](QFileDialog* box) { box->reject(); });
    EXPECT_FALSE(dialog.Open());
    EXPECT_EQ(dialog.FileName(), QFile::encodeName(path).toStdString());

    // A directory that is not here (a drive letter) opens the current one.
    kit::FileDialog fresh;
    fresh.SetInitialDirectory("C:\\");
    WhenModalIsUp<QFileDialog>([&](QFileDialog* box) {
        directorySeen = box->directory().absolutePath();
        box->reject();
    });
    EXPECT_FALSE(fresh.Open());
    // The dialog was rejected, so a fresh dialog's name stays empty.
    EXPECT_EQ(fresh.FileName(), "");
    EXPECT_EQ(directorySeen.toStdString(), QDir::current().absolutePath().toStdString());
}

} // namespace
