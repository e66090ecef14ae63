// Qt's own texts follow the user's locale, and nothing else does. The locale is read from the environment
// when the application starts, so each case runs this test program again as a child with the environment
// set.

#include "kit/Fonts.h"
#include "kit/TimedMessageBox.h"
#include "kit/Translations.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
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

    // Where a user finds a list's first column and a check box's square.
    QTableWidget table(1, 2);
    table.resize(400, 100);
    table.horizontalHeader()->resizeSection(0, 100);
    table.horizontalHeader()->resizeSection(1, 100);
    table.show();
    QCheckBox box(QStringLiteral("弹窗提示"));
    box.resize(200, 30);
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect square = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    std::printf("direction=%s\nfirst column at=%d\ncheck box square at=%d\n",
                QApplication::layoutDirection() == Qt::LeftToRight ? "left to right" : "right to left",
                table.horizontalHeader()->sectionViewportPosition(0), square.x());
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

// What the child prints under the locale; one child per locale serves every test.
QString ChildOutput(const char* lang)
{
    static std::map<std::string, QString> outputs;
    if (const auto known = outputs.find(lang); known != outputs.end())
        return known->second;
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
    outputs.emplace(lang, output);
    return output;
}

// The child's lines that tell the layout.
QString Layout(const QString& output)
{
    QStringList lines = output.split(QLatin1Char('\n'));
    lines.removeIf([](const QString& line) {
        return !line.startsWith(QStringLiteral("direction=")) && !line.contains(QStringLiteral(" at="));
    });
    return lines.join(QLatin1Char('\n'));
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

// The program's own texts are Chinese: a right-to-left locale translates Qt's buttons but must not mirror
// the windows.
TEST_P(TranslationsTest, TheLayoutRunsLeftToRight)
{
    const QString layout = Layout(ChildOutput(GetParam().lang));
    EXPECT_TRUE(layout.contains(QStringLiteral("direction=left to right"))) << layout.toStdString();
    EXPECT_EQ(layout, Layout(ChildOutput("C")));
}

INSTANTIATE_TEST_SUITE_P(Locales, TranslationsTest,
                         ::testing::Values(LocaleCase{"zh_CN.UTF-8", "确定", "打开(&O)"},
                                           LocaleCase{"zh_TW.UTF-8", "確定", "開啟(&O)"},
                                           LocaleCase{"C", "OK", "&Open"},
                                           LocaleCase{"C.UTF-8", "OK", "&Open"},
                                           LocaleCase{"he_IL.UTF-8", "אישור", "&פתח"},
                                           LocaleCase{"ar_EG.UTF-8", "حسنًا", "ا&فتح"},
                                           LocaleCase{"fa_IR.UTF-8", "تأیید", "&بازکردن"}),
                         [](const ::testing::TestParamInfo<LocaleCase>& param) {
                             std::string name = param.param.lang;
                             std::replace_if(
                                 name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

} // namespace
