// The meta types the program registers by name at start-up (before it reads its arguments), so
// queued signals between its threads can carry them.
#include "ControlMain.h"

#include <gtest/gtest.h>

#include <QMetaType>

TEST(ControlMetaTypes, NamesResolveAfterStartUp)
{
    char name[] = "ixor-control";
    char help[] = "--help";
    char* argv[] = {name, help, nullptr};
    ASSERT_EQ(main_internal(2, argv), 0);
    for (const char* type :
         {"VynSwitcherMediaPlayerSourceType", "VynSwitcherConnectToFailure", "VynSwitcherInputId", "uint32_t", "int32_t",
          "COMPtr<IVynSwitcher>", "COMPtr<IVynSwitcherFrame>", "COMPtr<IVynSwitcherAudio>",
          "QSharedPointer<ClipTransfer>", "QSharedPointer<StillTransfer>", "QSharedPointer<ProfileTree>", "VynSwitcherMediaPoolEventType", "VynSwitcherHash", "QPersistentModelIndex",
          "QVector<double>", "VynSwitcherBorderBevelOption", "VynSwitcherRecordAVState", "VynSwitcherStreamRTMPState",
          "VynSwitcherRecordAVError", "VynSwitcherStreamRTMPError", "VynSwitcherRecordDiskId",
          "VynSwitcherRecordDiskStatus"})
        EXPECT_NE(QMetaType::type(type), QMetaType::UnknownType) << type;
}
