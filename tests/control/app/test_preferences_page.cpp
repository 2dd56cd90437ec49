// The preferences dialog's General page: bus mode and MIDI wait for OK, Cancel stores nothing,
// and a language choice asks first and restarts only when accepted.
#include "Languages.h"
#include "PlatformPaths.h"
#include "PopupDialog.h"
#include "PreferencesPageGeneral.h"
#include "Settings.h"
#include "StyledWidgets.h"
#include "SwitcherComboBox.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

class PreferencesPage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static QTemporaryDir config;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        setenv(Vyn::Platform::environmentVariable(Vyn::Platform::Location::Translations), IXOR_TEST_TRANSLATIONS, 1);
    }
    void SetUp() override
    {
        Settings::getInstance()->clear();
        Settings::getInstance()->setTranslationLanguage(QStringLiteral("en"));
    }
};

// Answers the next popup of `id` from inside its own event loop, with its accepting or refusing
// button; records the popup's name.
void answerPopup(bool accept, QString* name)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, accept, name] {
        for (PopupDialog* d : PopupDialog::dialogs()) {
            if (!d->isVisible() || d->buttons().isEmpty())
                continue;
            *name = d->objectName();
            timer->stop();
            timer->deleteLater();
            QAbstractButton* b = accept ? d->buttons().last() : d->buttons().first();
            QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
            return;
        }
    });
    timer->start(1);
}

TEST_F(PreferencesPage, EditsWaitForOk)
{
    PreferencesPageGeneral page(nullptr, nullptr);
    page.resetChanges();
    EXPECT_TRUE(page.programPreviewButton()->isChecked());
    EXPECT_TRUE(page.midiCheckBox()->isChecked());

    // Cancel stores nothing and the next showing reloads the stored values.
    page.abDirectButton()->click();
    page.midiCheckBox()->click();
    page.cancelChanges();
    EXPECT_FALSE(Settings::getInstance()->isABMode());
    EXPECT_TRUE(Settings::getInstance()->getMidiEnabled());
    page.resetChanges();
    EXPECT_TRUE(page.programPreviewButton()->isChecked());
    EXPECT_TRUE(page.midiCheckBox()->isChecked());

    // OK stores both and each change signal comes once.
    QSignalSpy ab(Settings::getInstance(), &Settings::isABModeChanged);
    QSignalSpy midi(Settings::getInstance(), &Settings::midiEnabledChanged);
    page.abDirectButton()->click();
    page.midiCheckBox()->click();
    EXPECT_FALSE(Settings::getInstance()->isABMode());
    page.applyChanges();
    EXPECT_TRUE(Settings::getInstance()->isABMode());
    EXPECT_FALSE(Settings::getInstance()->getMidiEnabled());
    ASSERT_EQ(ab.size(), 1);
    EXPECT_TRUE(ab.first().first().toBool());
    ASSERT_EQ(midi.size(), 1);
    EXPECT_FALSE(midi.first().first().toBool());
    page.resetChanges();
    EXPECT_TRUE(page.abDirectButton()->isChecked());
    EXPECT_FALSE(page.midiCheckBox()->isChecked());
}

// The page as it is while the main window records locally.
class RecordingPreferencesPage : public PreferencesPageGeneral {
public:
    RecordingPreferencesPage() : PreferencesPageGeneral(nullptr, nullptr) {}

protected:
    bool isRecordActive() const override { return true; }
};

// Runs before the restart case: an ended application event loop ends every later loop at once.
TEST_F(PreferencesPage, WhileRecordingTheLanguagePopupWarnsThatTheRecordingStops)
{
    RecordingPreferencesPage page;
    SwitcherComboBox* combo = page.languageCombo();
    const int german = combo->findData(QStringLiteral("de"));
    ASSERT_GE(german, 0) << "the test translation is missing";
    QString popup;
    answerPopup(false, &popup);
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
        combo->setCurrentIndex(german);
        loop.exit(0);
    });
    EXPECT_EQ(loop.exec(), 0) << "a refusal must not restart the program";
    EXPECT_EQ(popup, PopupDialog::s_popupNames[PopupDialog::ChangeLanguageWhileRecording]);
    EXPECT_EQ(combo->itemData(combo->currentIndex()).toString(), "en");
    EXPECT_EQ(Settings::getInstance()->getTranslationLanguage(), "en");
}

TEST_F(PreferencesPage, LanguageChoiceAsksThenRestartsOrKeepsTheOldOne)
{
    PreferencesPageGeneral page(nullptr, nullptr);
    SwitcherComboBox* combo = page.languageCombo();
    const int german = combo->findData(QStringLiteral("de"));
    ASSERT_GE(german, 0) << "the test translation is missing";
    ASSERT_EQ(combo->itemData(combo->currentIndex()).toString(), "en");

    for (bool accept : {false, true}) {
        QString popup;
        answerPopup(accept, &popup);
        QEventLoop loop;
        QTimer::singleShot(0, [&] { combo->setCurrentIndex(german); });
        QTimer stop; // a refusal never ends the loop itself; an acceptance must within the limit
        stop.setSingleShot(true);
        QObject::connect(&stop, &QTimer::timeout, [&] { loop.exit(-1); });
        stop.start(accept ? 5000 : 0);
        const int code = loop.exec();
        EXPECT_EQ(popup, PopupDialog::s_popupNames[PopupDialog::ChangeLanguage]);
        if (accept) {
            EXPECT_EQ(code, PreferencesPageGeneral::kRestartCode);
            // Stored on disk before the restart.
            EXPECT_EQ(Settings::getInstance()->getTranslationLanguage(), "de");
            EXPECT_EQ(QSettings(Settings::getInstance()->fileName(), QSettings::NativeFormat)
                          .value("translationLanguage")
                          .toString(),
                      "de");
        } else {
            EXPECT_EQ(combo->itemData(combo->currentIndex()).toString(), "en");
            EXPECT_EQ(Settings::getInstance()->getTranslationLanguage(), "en");
        }
    }
}

} // namespace
