// Qt's own texts follow the user's locale, and nothing else does. The locale is read from the environment
// when the application starts, so each case runs this test program again as a child with the environment
// set.

#include "kit/Fonts.h"
#include "kit/TimedMessageBox.h"
#include "kit/Translations.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

const char kChildVariable[] = "VELMORA_TRANSLATIONS_CHILD";

// The child: loads the translations as the program does and prints what a user would read.
TEST(TranslationsChild, PrintsTheTexts)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs as the child of TranslationsTest";
    kit::LoadSystemTranslations();

    QString button;
    QTimer::singleShot(0, qApp, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            button = box->button(QMessageBox::Ok)->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    ASSERT_EQ(kit::ShowTimedMessageBox(0, QStringLiteral("t"), QStringLiteral("t"), 0, 5000),
              kit::kMessageBoxOk);

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    std::printf("button=%s\naccept=%s\nfont=%s\n", button.toUtf8().constData(),
                dialog.labelText(QFileDialog::Accept).toUtf8().constData(),
                kit::ControlFontFamily().toUtf8().constData());
}

struct LocaleCase
{
    const char* lang;
    const char* button;
    const char* accept; // the file dialog's Open button
};

void PrintTo(const LocaleCase& c, std::ostream* out)
{
    *out << "LANG=" << c.lang;
}

class TranslationsTest : public ::testing::TestWithParam<LocaleCase>
{
};

// What the child prints under the test's locale.
QString ChildOutput(const char* lang)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* overriding : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QString::fromLatin1(overriding));
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=TranslationsChild.*")});
    EXPECT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    return output;
}

TEST_P(TranslationsTest, TheBoxAndTheFileDialogSpeakTheUsersLanguage)
{
    const QString output = ChildOutput(GetParam().lang);
    EXPECT_TRUE(output.contains(QStringLiteral("button=") + QString::fromUtf8(GetParam().button)))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("accept=") + QString::fromUtf8(GetParam().accept)))
        << output.toStdString();
}

// The font list names families in the user's language; the controls' face must not change with it.
TEST_P(TranslationsTest, TheControlsKeepTheirFace)
{
    EXPECT_TRUE(ChildOutput(GetParam().lang).contains(QStringLiteral("font=") + kit::ControlFontFamily()));
}

INSTANTIATE_TEST_SUITE_P(Locales, TranslationsTest,
                         ::testing::Values(LocaleCase{"zh_CN.UTF-8", "确定", "打开(&O)"},
                                           LocaleCase{"zh_TW.UTF-8", "確定", "開啟(&O)"},
                                           LocaleCase{"C", "OK", "&Open"},
                                           LocaleCase{"C.UTF-8", "OK", "&Open"}),
                         [](const ::testing::TestParamInfo<LocaleCase>& param) {
                             std::string name = param.param.lang;
                             std::replace_if(
                                 name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

} // namespace
