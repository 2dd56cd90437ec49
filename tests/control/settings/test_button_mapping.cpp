// The Mapping tab of the preferences, in the real preferences dialog on the offscreen platform,
// bound to the simulated switcher: rows and pages by the model's button count, the defaults,
// edits written to the store at once with camera-name propagation, Cancel and "Set Defaults",
// and a switcher without camera control.
#include "ButtonMappingPreferences.h"
#include "CameraCapabilities.h"
#include "PreferencesDialog.h"
#include "Settings.h"
#include "SimSession.h"
#include "StyledWidgets.h"
#include "SwitcherComboBox.h"
#include "SwitcherInputComboBox.h"
#include "SwitcherPager.h"
#include "VynSwitcherPrivate.h"

#include <QStackedWidget>

#include <gtest/gtest.h>

using testsupport::waitUntil;

namespace {

QString generic()
{
    return QString::fromUtf8(CameraControl::kCameraCapabilites.at(CameraControl::kVynCameraTypeGeneric).fullName);
}

// Camera control and six external inputs; one (the last unless told) lacks availability bit 1,
// so the combo boxes cannot list it, while the stored indices count every external input.
sim::Topology topology(bool cameraControl, uint8_t model = 1, size_t withoutBitOne = 5)
{
    sim::Topology t = sim::Topology::T0(6);
    t.cameraControl = cameraControl;
    t.model = model;
    t.inputs[withoutBitOne].availability &= uint16_t(~1u);
    return t;
}

class ButtonMapping : public ::testing::Test {
protected:
    void start(bool cameraControl = true, uint8_t model = 1, size_t withoutBitOne = 5)
    {
        testsupport::sharedApp("test_control_button_mapping");
        settings = Settings::getInstance();
        settings->clear();
        session = std::make_unique<testsupport::SimSession>(topology(cameraControl, model, withoutBitOne));
        ASSERT_TRUE(session->ok()) << session->error();
        COMPtr<IVynSwitcherPrivate> priv;
        ASSERT_TRUE(priv.queryFrom(session->root(), IID_IVynSwitcherPrivate));
        ASSERT_EQ(priv->GetProductId(&productId), S_OK);
        dialog = std::make_unique<PreferencesDialog>(nullptr);
        dialog->setSwitcher(session->root());
        page = dialog->findChild<ButtonMappingPreferences*>();
        ASSERT_TRUE(page);
        dialog->show();
        ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    }
    void TearDown() override
    {
        if (dialog) {
            dialog->setSwitcher(nullptr);
            dialog.reset();
        }
        session.reset();
        if (settings)
            settings->clear();
    }
    QString cameraText(int b) { return page->cameraCombo(b)->currentText(); }
    // As the operator picks an entry of an input combo.
    void choose(SwitcherInputComboBox* combo, int index)
    {
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    Settings* settings = nullptr;
    std::unique_ptr<testsupport::SimSession> session;
    std::unique_ptr<PreferencesDialog> dialog;
    ButtonMappingPreferences* page = nullptr;
    uint32_t productId = 0;
};

TEST_F(ButtonMapping, FreshSettingsShowTheDefaults)
{
    start();
    const int n = Settings::getNumberOfButtonMappings(productId);
    ASSERT_EQ(ButtonMappingPreferences::getNumButtonsToConfigure(session->root()), n);
    ASSERT_EQ(page->rowCount(), (n + 9) / 10 * 10);
    EXPECT_EQ(page->pages()->count(), (n + 9) / 10);
    EXPECT_EQ(page->pager()->isVisibleTo(page), n > 10);
    EXPECT_EQ(page->label(0)->text(), QStringLiteral("Button 1:"));
    // Buttons 0-4 show inputs 1-5. Button 5 names input 6 (camera 5), which lacks bit 1: its
    // input combo cannot list it and shows "(none)", but its camera is there; button 6 on up
    // name no input.
    for (int b = 0; b < 5; ++b) {
        EXPECT_EQ(page->inputCombo(b)->currentInput(), b + 1) << b;
        EXPECT_EQ(cameraText(b), QStringLiteral("Generic")) << b;
        EXPECT_TRUE(page->cameraCombo(b)->isEnabled());
    }
    EXPECT_EQ(page->inputCombo(5)->currentIndex(), page->inputCombo(5)->findInputNoneListIndex());
    EXPECT_EQ(cameraText(5), QStringLiteral("Generic"));
    EXPECT_TRUE(page->cameraCombo(5)->isEnabled());
    if (page->rowCount() > 6) {
        EXPECT_EQ(cameraText(6), QStringLiteral("None"));
        EXPECT_FALSE(page->cameraCombo(6)->isEnabled());
    }
    EXPECT_EQ(page->cameraCombo(0)->count(), 17);
    EXPECT_FALSE(page->setDefaultsButton()->isEnabled());
    // "Set Defaults" shows on the dialog's button bar while the Mapping tab is shown.
    EXPECT_FALSE(page->setDefaultsButton()->isVisible());
    dialog->activateTab(dialog->mappingTabIndex());
    ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
    EXPECT_TRUE(page->setDefaultsButton()->isVisible());
    EXPECT_FALSE(page->isAncestorOf(page->setDefaultsButton()));
    EXPECT_EQ(page->setDefaultsButton()->x(), 33);
    dialog->activateTab(0);
    EXPECT_FALSE(page->setDefaultsButton()->isVisible());
}

// An input without bit 1 in the middle moves nobody: button b still names the b-th external
// input, the camera of the same index, and choosing an input stores that numbering.
TEST_F(ButtonMapping, AnInputThatCannotBeListedKeepsEveryOtherButtonOnItsCamera)
{
    start(true, 1, 2);
    for (int b : {0, 1, 3, 4, 5})
        EXPECT_EQ(page->inputCombo(b)->currentInput(), b + 1) << b;
    EXPECT_EQ(page->inputCombo(2)->currentIndex(), page->inputCombo(2)->findInputNoneListIndex());
    EXPECT_TRUE(page->cameraCombo(2)->isEnabled()) << "camera 2 is input 3, listed or not";
    EXPECT_FALSE(page->setDefaultsButton()->isEnabled());
    choose(page->inputCombo(0), page->inputCombo(0)->findInputListIndex(5));
    EXPECT_EQ(settings->getButtonExternalInput(productId, 0), 4);
    EXPECT_EQ(page->inputCombo(0)->currentInput(), 5);
}

TEST_F(ButtonMapping, EditsGoToTheStoreAtOnceAndCamerasPropagate)
{
    start();
    // Button 1 to input 1 (index 0), the same input as button 0.
    choose(page->inputCombo(1), page->inputCombo(1)->findInputListIndex(1));
    EXPECT_EQ(settings->getButtonExternalInput(productId, 1), 0);
    EXPECT_TRUE(page->setDefaultsButton()->isEnabled());
    // A camera for button 0 reaches button 1.
    const int studio = page->cameraCombo(0)->findData(
        QString::fromUtf8(CameraControl::kCameraCapabilites.at(CameraControl::kVynCameraTypeStudio4K).fullName));
    ASSERT_GT(studio, 1);
    page->cameraCombo(0)->setCurrentIndex(studio);
    EXPECT_EQ(settings->getButtonCameraMapped(productId, 0), page->cameraCombo(0)->itemData(studio).toString());
    EXPECT_EQ(settings->getButtonCameraMapped(productId, 1), page->cameraCombo(0)->itemData(studio).toString());
    EXPECT_EQ(page->cameraCombo(1)->currentIndex(), studio);
    // "(none)" stores -1 and disables the camera combo; "None" as camera type.
    choose(page->inputCombo(2), page->inputCombo(2)->findInputNoneListIndex());
    EXPECT_EQ(settings->getButtonExternalInput(productId, 2), -1);
    EXPECT_FALSE(page->cameraCombo(2)->isEnabled());
    page->cameraCombo(3)->setCurrentIndex(0);
    EXPECT_EQ(settings->getButtonCameraMapped(productId, 3), Settings::kCameraModelNameNone);
}

TEST_F(ButtonMapping, CancelRestoresTheSnapshotAndSetDefaultsTheDefaults)
{
    start();
    // Buttons 1 and 4 on input index 1 with camera type "None".
    settings->setButtonExternalInput(productId, 4, 1);
    settings->setButtonCameraMapped(productId, 4, Settings::kCameraModelNameNone, true);
    dialog->hide();
    dialog->show(); // a new showing takes the snapshot
    choose(page->inputCombo(0), page->inputCombo(0)->findInputNoneListIndex());
    page->cameraCombo(1)->setCurrentIndex(3);
    dialog->reject();
    EXPECT_EQ(settings->getButtonExternalInput(productId, 0), 0);
    EXPECT_EQ(settings->getButtonCameraMapped(productId, 0), generic());
    EXPECT_EQ(settings->getButtonCameraMapped(productId, 1), Settings::kCameraModelNameNone);
    EXPECT_EQ(settings->getButtonExternalInput(productId, 4), 1);
    EXPECT_EQ(settings->getButtonCameraMapped(productId, 4), Settings::kCameraModelNameNone);

    dialog->show();
    ASSERT_TRUE(page->setDefaultsButton()->isEnabled());
    page->setDefaultsButton()->click();
    EXPECT_EQ(settings->getButtonExternalInput(productId, 4), 4);
    EXPECT_EQ(settings->getButtonCameraMapped(productId, 4), generic());
    EXPECT_EQ(page->inputCombo(4)->currentInput(), 5);
}

TEST_F(ButtonMapping, WithoutCameraControlEveryCameraComboStaysOnNone)
{
    start(false);
    for (int b = 0; b < page->rowCount(); ++b) {
        EXPECT_FALSE(page->cameraCombo(b)->isEnabled()) << b;
        if (page->cameraCombo(b)->count())
            EXPECT_EQ(cameraText(b), QStringLiteral("None")) << b;
    }
    choose(page->inputCombo(1), page->inputCombo(1)->findInputListIndex(3));
    EXPECT_EQ(settings->getButtonExternalInput(productId, 1), 2);
    EXPECT_FALSE(page->cameraCombo(1)->isEnabled());
}

TEST_F(ButtonMapping, DisconnectingEmptiesThePage)
{
    start();
    dialog->setSwitcher(nullptr);
    EXPECT_EQ(page->rowCount(), 0);
    EXPECT_EQ(ButtonMappingPreferences::getNumButtonsToConfigure(nullptr), 0);
}

} // namespace
