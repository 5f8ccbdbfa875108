/*
 * Pins the two steps that decide what kind of unit is at hand: the text of a status page becomes a
 * marker, and the marker stored under VELTYPE becomes a TVelType. The last test joins both steps
 * through a SettingsList.
 */
#include "core/vel_type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel::core {
namespace {

TEST(ParseVelTypeFromStatus, SignaturesWithTerminalOverridingCentral)
{
    // A longer number matches by its beginning: "ID 140" counts like "ID 14", and "ID 430" like
    // "ID 43". Where both kinds appear, VELTN wins in either order.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "VELUNK"},
        {"<html>Firmware ID 43 v1.2</html>", "VELGL"},
        {"ID 43 ... ID 20", "VELTN"},
        {"ID 20 ... ID 43", "VELTN"},
        {"ID 61", "VELTN"},
        {"ID 6", "VELTN"},
        {"ID 14", "VELTN"},
        {"ID 140", "VELTN"},
        {"ID 200", "VELTN"},
        {"ID 430", "VELGL"},
        {"id 43", "VELUNK"},
        {"ID43", "VELUNK"},
        {"ID  43", "VELUNK"},
        {"ID 4", "VELUNK"},
        {"ID 1", "VELUNK"},
        {"ID 2", "VELUNK"},
        {"Id 20", "VELUNK"},
    };
    for (const auto& [page, marker] : cases)
        EXPECT_EQ(ParseVelTypeFromStatus(page), marker) << '"' << page << '"';
}

TEST(GetVelType, OnlyExactMarkersNameAKind)
{
    // Another case, a trailing blank or an empty value already gives velUnknown; the position of
    // the VELTYPE line does not matter.
    const std::vector<std::pair<std::vector<std::string>, TVelType>> cases = {
        {{"VELTYPE=VELGL", "B0=10"}, TVelType::velGL},
        {{"VELTYPE=VELTN"}, TVelType::velTN},
        {{"VELTYPE=VELUNK"}, TVelType::velUnknown},
        {{"VELTYPE="}, TVelType::velUnknown},
        {{"VELTYPE=velgl"}, TVelType::velUnknown},
        {{"VELTYPE=VELGL "}, TVelType::velUnknown},
        {{"veltype=VELGL"}, TVelType::velUnknown},
        {{"B0=10"}, TVelType::velUnknown},
        {{}, TVelType::velUnknown},
        {{"B0=10", "VELTYPE=VELTN"}, TVelType::velTN},
    };
    for (const auto& [lines, kind] : cases)
        EXPECT_EQ(GetVelType(SettingsList(lines)), kind) << ::testing::PrintToString(lines);
}

TEST(GetVelType, KindOfAParsedStatusPage)
{
    SettingsList list;
    list.SetValue("VELTYPE", ParseVelTypeFromStatus("Device ID 43"));
    EXPECT_EQ(GetVelType(list), TVelType::velGL);
    // Storing again replaces the VELTYPE line, so the list does not end up with two markers.
    list.SetValue("VELTYPE", ParseVelTypeFromStatus("Device ID 14"));
    EXPECT_EQ(GetVelType(list), TVelType::velTN);
}

} // namespace
} // namespace vel::core
