#include "IxorDeviceAccessRpc.h"

#include "RpcDeviceRig.h"
#include "RpcHandleCleanup.h"

#include <gtest/gtest.h>

#include <functional>
#include <system_error>

using Kind = sim::SimDeviceAccessState::Kind;
using Request = sim::SimDeviceAccessState::Request;

namespace {

constexpr uint32_t kFrom = 0x40000000u, kTo = 0x80000000u;

// One operation: what it sends and what it must answer.
template <typename Access>
struct Op {
    const char* name;
    uint32_t code;
    std::vector<uint8_t> input;
    uint32_t outLength;
    std::vector<uint32_t> descriptors;
    std::function<void(Access&, const sim::SimDeviceAccessState&)> run; // calls and checks the answer
};

template <typename Access>
void CheckOps(Kind kind, const std::vector<Op<Access>>& ops)
{
    for (const auto& op : ops) {
        RpcDeviceRig rig(kind);
        {
            Access access;
            access.init(rig.rpc, 0);
            op.run(access, rig.state());
        }
        const auto s = rig.state();
        ASSERT_EQ(s.requests.size(), 1u) << op.name;
        const Request& r = s.requests[0];
        EXPECT_EQ(r.code, op.code) << op.name;
        EXPECT_EQ(r.input, op.input) << op.name;
        EXPECT_EQ(r.outLength, op.outLength) << op.name;
        EXPECT_EQ(r.descriptors, op.descriptors) << op.name;
        EXPECT_EQ(s.opened, std::vector<std::string>{"DeviceAccess"}) << op.name;
        EXPECT_EQ(s.closed.size(), 1u) << op.name;
        EXPECT_TRUE(s.openHandles.empty()) << op.name;
    }
}

} // namespace

TEST(DeviceAccess, SwitcherRequestsSendTheirCodesAndLayouts)
{
    using A = IxorSwitcher::RPC::DeviceAccess;
    using S = sim::SimDeviceAccessState;
    std::vector<Op<A>> ops = {
        {"ready", 0, {}, 1, {}, [](A& a, const S&) { EXPECT_TRUE(a.isDeviceReady()); }},
        {"fpga", 1, {}, 4, {}, [](A& a, const S& s) { EXPECT_EQ(a.getFPGAVersion(), s.fpgaVersion); }},
        {"software", 2, {}, 0, {kFrom | 8}, [](A& a, const S& s) { EXPECT_EQ(a.getSoftwareVersion(), s.softwareVersion); }},
        {"checksum", 3, {}, 4, {}, [](A& a, const S& s) { EXPECT_EQ(a.getSoftwareChecksum(), s.softwareChecksum); }},
        {"uix", 4, {}, 4, {}, [](A& a, const S& s) { EXPECT_EQ(a.getUIXHash(), s.uixHash); }},
        {"fsbl", 5, {}, 4, {}, [](A& a, const S& s) { EXPECT_EQ(a.getFSBLHash(), s.fsblHash); }},
        {"langhash", 6, {}, 4, {}, [](A& a, const S& s) { EXPECT_EQ(a.getUIXLanguageHash(), s.languageHash); }},
        {"lang", 7, {}, 0, {kFrom | 16}, [](A& a, const S& s) { EXPECT_EQ(a.getUIXLanguageCode(), s.languages[0]); }},
        {"mac", 8, {}, 0, {kFrom | 12},
         [](A& a, const S& s) {
             std::string t;
             a.getMacAddress(t);
             EXPECT_EQ(t, s.macAddress);
         }},
        {"setname", 9, {}, 0, {kTo | 5}, [](A& a, const S&) { a.setFriendlyName("Cam 2"); }},
        {"name", 10, {}, 0, {kFrom | 63},
         [](A& a, const S& s) {
             std::string t;
             a.getFriendlyName(t);
             EXPECT_EQ(t, s.friendlyName);
         }},
        {"setip", 11, {4, 3, 2, 1}, 0, {}, [](A& a, const S&) { a.setIpAddress(0x01020304); }},
        {"ip", 12, {}, 4, {},
         [](A& a, const S& s) {
             unsigned v = 0;
             a.getIpAddress(v);
             EXPECT_EQ(v, s.ipAddress);
         }},
        {"setmask", 13, {0, 0, 0xFF, 0xFF}, 0, {}, [](A& a, const S&) { a.setNetmask(0xFFFF0000); }},
        {"mask", 14, {}, 4, {},
         [](A& a, const S& s) {
             unsigned v = 0;
             a.getNetmask(v);
             EXPECT_EQ(v, s.netmask);
         }},
        {"setgw", 15, {1, 0, 0, 10}, 0, {}, [](A& a, const S&) { a.setGateway(0x0A000001); }},
        {"gw", 16, {}, 4, {},
         [](A& a, const S& s) {
             unsigned v = 0;
             a.getGateway(v);
             EXPECT_EQ(v, s.gateway);
         }},
        {"start", 17, {}, 0, {}, [](A& a, const S&) { a.startNetworkSettingsUpdate(); }},
        {"end", 18, {}, 0, {}, [](A& a, const S&) { a.endNetworkSettingsUpdate(); }},
        {"fsid", 19, {}, 1, {}, [](A& a, const S& s) { EXPECT_EQ(a.getFileSystemCompatibilityID(), s.fileSystemId); }},
        {"temp", 20, {3}, 1, {}, [](A& a, const S& s) { EXPECT_EQ(a.getTemperature(3), s.temperatures[3]); }},
        {"fan", 21, {}, 1, {}, [](A& a, const S& s) { EXPECT_EQ(a.getFanStatus(), s.fanStatus); }},
        {"speed", 22, {1}, 4, {}, [](A& a, const S& s) { EXPECT_EQ(a.getFanSpeed(1), s.fanSpeeds[1]); }},
        {"pwm", 23, {0}, 4, {}, [](A& a, const S& s) { EXPECT_EQ(a.getPWM(0), s.pwm[0]); }},
    };
    CheckOps(Kind::Switcher, ops);
}

TEST(DeviceAccess, PanelRequestsSendTheirCodesAndLayouts)
{
    using A = IxorPanel::RPC::DeviceAccess;
    using S = sim::SimDeviceAccessState;
    std::vector<Op<A>> ops = {
        {"ready", 0, {}, 1, {}, [](A& a, const S&) { EXPECT_TRUE(a.isDeviceReady()); }},
        {"fpga", 1, {}, 4, {}, [](A& a, const S& s) { EXPECT_EQ(a.getFPGAVersion(), s.fpgaVersion); }},
        {"software", 2, {}, 0, {kFrom | 8}, [](A& a, const S& s) { EXPECT_EQ(a.getSoftwareVersion(), s.softwareVersion); }},
        {"checksum", 3, {}, 4, {}, [](A& a, const S& s) { EXPECT_EQ(a.getSoftwareChecksum(), s.softwareChecksum); }},
        {"power", 4, {}, 4, {}, [](A& a, const S& s) { EXPECT_EQ(a.getPowerDeliveryVersion(), s.powerDeliveryVersion); }},
        {"uix", 5, {}, 4, {}, [](A& a, const S& s) { EXPECT_EQ(a.getUIXHash(), s.uixHash); }},
        {"fsbl", 6, {}, 4, {}, [](A& a, const S& s) { EXPECT_EQ(a.getFSBLHash(), s.fsblHash); }},
        {"langhash", 7, {}, 4, {}, [](A& a, const S& s) { EXPECT_EQ(a.getUIXLanguageHash(), s.languageHash); }},
        {"lang", 8, {}, 0, {kFrom | 16}, [](A& a, const S& s) { EXPECT_EQ(a.getCurrentUIXLanguageCode(), s.languages[0]); }},
        {"mac", 9, {}, 0, {kFrom | 12},
         [](A& a, const S& s) {
             std::string t;
             a.getMacAddress(t);
             EXPECT_EQ(t, s.macAddress);
         }},
        {"setname", 10, {}, 0, {kTo | 3}, [](A& a, const S&) { a.setFriendlyName("Cam"); }},
        {"name", 11, {}, 0, {kFrom | 63},
         [](A& a, const S& s) {
             std::string t;
             a.getFriendlyName(t);
             EXPECT_EQ(t, s.friendlyName);
         }},
        {"code", 12, {2, 0, 0, 0}, 0, {kFrom | 16}, [](A& a, const S& s) { EXPECT_EQ(a.getUIXLanguageCode(2), s.languages[2]); }},
        {"index", 13, {}, 4, {}, [](A& a, const S& s) { EXPECT_EQ(a.getUIXLanguageIndex(), s.languageIndex); }},
        {"count", 14, {}, 4, {}, [](A& a, const S& s) { EXPECT_EQ(a.getUIXLanguageCount(), s.languages.size()); }},
        {"setindex", 15, {1, 0, 0, 0}, 0, {}, [](A& a, const S&) { a.setUIXLanguageIndex(1); }},
        {"fonts", 16, {}, 4, {}, [](A& a, const S& s) { EXPECT_EQ(a.getUIXFontsHash(), s.fontsHash); }},
    };
    CheckOps(Kind::Panel, ops);
}

TEST(DeviceAccess, WritesReachTheDeviceState)
{
    RpcDeviceRig rig;
    {
        IxorSwitcher::RPC::DeviceAccess a;
        a.init(rig.rpc, 0);
        a.setFriendlyName("");
        a.startNetworkSettingsUpdate();
        a.setIpAddress(0x0A000002);
        a.endNetworkSettingsUpdate();
    }
    const auto s = rig.state();
    EXPECT_EQ(s.friendlyName, "");
    EXPECT_EQ(s.requests[0].descriptors, std::vector<uint32_t>{kTo | 0}); // an empty write buffer
    EXPECT_EQ(s.ipAddress, 0x0A000002u);
    EXPECT_EQ(s.networkUpdatesStarted, 1);
    EXPECT_EQ(s.networkUpdatesEnded, 1);
}

TEST(DeviceAccess, TextsFillingTheirBuffersComeBackWhole)
{
    RpcDeviceRig rig;
    const std::string name(63, 'n');
    rig.edit([&](sim::SimDeviceAccessState& s) {
        s.macAddress = "0123456789ab";
        s.friendlyName = name + "overflow";
        s.languages = {"abcdefghijklmnopqrstu"};
        s.softwareVersion = "12345678";
    });
    IxorSwitcher::RPC::DeviceAccess a;
    a.init(rig.rpc, 0);
    std::string mac, got;
    a.getMacAddress(mac);
    a.getFriendlyName(got);
    EXPECT_EQ(mac, "0123456789ab");
    EXPECT_EQ(got, name);
    EXPECT_EQ(a.getUIXLanguageCode(), "abcdefghijklmnop");
    EXPECT_EQ(a.getSoftwareVersion(), "12345678");
}

TEST(DeviceAccess, InitKeepsTheServiceOfTheSameDeviceAndClosesAnotherDevicesFirst)
{
    RpcDeviceRig one, two;
    auto& registry = VeskoOS::RPC::RpcHandleCleanup::getInstance();
    const size_t before = registry.size();
    {
        IxorPanel::RPC::DeviceAccess a;
        a.init(one.rpc, 0);
        const int first = a.handle();
        a.init(one.rpc, 0);
        EXPECT_EQ(a.handle(), first);
        EXPECT_EQ(one.state().opened.size(), 1u);
        EXPECT_EQ(registry.size(), before + 1);
        a.init(two.rpc, 0);
        EXPECT_EQ(one.state().closed, std::vector<int>{first});
        EXPECT_EQ(two.state().opened.size(), 1u);
        EXPECT_EQ(registry.size(), before + 1);
    }
    EXPECT_EQ(two.state().closed.size(), 1u);
    EXPECT_EQ(registry.size(), before);
}

TEST(DeviceAccess, FailuresThrowRuntimeErrorsAndLoseNothing)
{
    struct Case {
        const char* name;
        sim::SimDeviceAccessState::Fault fault;
        int systemCode; // -1: not a system_error
    };
    const std::vector<Case> cases = {
        {"status", {3, 5, false, false, false}, 5},
        {"short", {3, 0, false, true, false}, 12},
        {"silent", {3, 0, true, false, false}, -1},
    };
    for (const Case& c : cases) {
        RpcDeviceRig rig;
        rig.edit([&](sim::SimDeviceAccessState& s) { s.faults = {c.fault}; });
        {
            IxorSwitcher::RPC::DeviceAccess a;
            a.init(rig.rpc, 0);
            try {
                a.getSoftwareChecksum();
                ADD_FAILURE() << c.name << ": no exception";
            } catch (const std::system_error& e) {
                EXPECT_EQ(e.code().value(), c.systemCode) << c.name;
            } catch (const std::runtime_error&) {
                EXPECT_EQ(c.systemCode, -1) << c.name;
            }
            // The service still answers the next request.
            EXPECT_EQ(a.getFPGAVersion(), rig.state().fpgaVersion) << c.name;
        }
        EXPECT_TRUE(rig.state().openHandles.empty()) << c.name;
    }
}

TEST(DeviceAccess, AnOversizedReplyIsReadOnlyAsFarAsTheResultBlock)
{
    RpcDeviceRig rig;
    rig.edit([](sim::SimDeviceAccessState& s) { s.faults = {{-1, 0, false, false, true}}; });
    IxorSwitcher::RPC::DeviceAccess a;
    a.init(rig.rpc, 0);
    EXPECT_EQ(a.getTemperature(2), rig.state().temperatures[2]);
    std::string mac;
    a.getMacAddress(mac);
    EXPECT_EQ(mac, rig.state().macAddress);
}

// A malformed reply whose first packet claims 256 MiB: the request fails at once with the
// transport's error through the RPC layer.
TEST(DeviceAccess, AReplyClaimingMoreThanAReplyHoldsIsRefused)
{
    RpcDeviceRig rig;
    IxorSwitcher::RPC::DeviceAccess a;
    a.init(rig.rpc, 0);
    sim::Bytes claim(8 + 12, 0);
    const uint32_t total = (1u << 28) - 1;
    for (int i = 0; i < 4; ++i)
        claim[4 + size_t(i)] = uint8_t(total >> (8 * i));
    rig.simDevice->scriptReplyPackets({claim});
    try {
        a.getFPGAVersion();
        ADD_FAILURE() << "no exception";
    } catch (const VeskoOSRPC::RpcRequestTimedOutException&) {
        ADD_FAILURE() << "timed out instead";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Reply too long");
    }
}

TEST(DeviceAccess, ARefusedServiceThrowsAndTheDestructorClosesNothing)
{
    RpcDeviceRig rig;
    rig.edit([](sim::SimDeviceAccessState& s) { s.refuseOpen = true; });
    {
        IxorSwitcher::RPC::DeviceAccess a;
        try {
            a.init(rig.rpc, 0);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Could not open service: DeviceAccess");
        }
        EXPECT_EQ(a.handle(), -1);
        EXPECT_THROW(a.getFPGAVersion(), std::runtime_error);
    }
    EXPECT_TRUE(rig.state().closed.empty());
    EXPECT_TRUE(rig.state().requests.empty());
}

TEST(DeviceAccess, WithTimeoutChainsIntoARequest)
{
    RpcDeviceRig rig;
    IxorSwitcher::RPC::DeviceAccess a;
    a.init(rig.rpc, 0);
    EXPECT_EQ(a._withTimeout(250).getFanStatus(), rig.state().fanStatus);
}
