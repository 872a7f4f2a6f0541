// The right column's entries as they are built, before any window shows them.

#include "menu/RightMenuItems.h"
#include "platform/Utils.h"

#include <gtest/gtest.h>

#include <string>

using namespace halvex;

TEST(RightMenuItems, ProgramsAreStartedByTheirFullPathInTheSystemFolder)
{
    // A bare name would be looked for in the current folder first, which may be our own folder.
    wchar_t system[MAX_PATH];
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::wstring control = LowerCase(std::wstring(system) + L"\\control.exe");
    int programs = 0;
    for (const bool siblingInstalled : {false, true}) {
        for (const auto& item : BuildRightMenuItems(siblingInstalled)) {
            const std::wstring command = LowerCase(item->Command);
            if (command.size() < 4 || command.compare(command.size() - 4, 4, L".exe") != 0)
                continue;
            ++programs;
            EXPECT_EQ(command, control) << testing::PrintToString(item->Caption);
        }
    }
    EXPECT_EQ(programs, 4) << "Control Panel and Devices and Printers, with and without the sibling product";
}
