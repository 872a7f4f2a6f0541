#include "app/ShellIntegration.h"

#include "app/ExecutablePath.h"
#include "catalog/FavoriteItems.h"
#include "platform/Handles.h"
#include "platform/Logger.h"
#include "platform/Registry.h"

#include <string>

namespace halvex {

namespace {

constexpr wchar_t MachineClassesKey[] = L"Software\\Classes";
constexpr wchar_t VerbKey[] = L"lnkfile\\shell\\StartMenuHalvex";
constexpr wchar_t VerbCommandKey[] = L"lnkfile\\shell\\StartMenuHalvex\\command";
constexpr wchar_t VerbCaption[] = L"Pin/unpin from Start Menu";
constexpr wchar_t DefaultFavoriteFile[] = L"Veradav 8 Eved.lnk";
constexpr wchar_t DefaultFavoriteCaption[] = L"Veradav 8 Eved";

} // namespace

void InstallShellVerb(bool install) noexcept
{
    try {
        // The machine's classes, named as such: HKEY_CLASSES_ROOT would write into the user's own
        // classes wherever the user has a key of the same name, and the verb would then be the
        // elevated user's alone.
        const UniqueHKey classes = OpenKey(HKEY_LOCAL_MACHINE, MachineClassesKey, KeyAccess::Write);
        // Writing there needs administrator rights; find out once, quietly.
        if (!classes || !OpenKey(classes.get(), L"exefile\\shell", KeyAccess::Create))
            return;

        if (!install) {
            if (KeyExists(classes.get(), VerbKey) && DeleteKey(classes.get(), VerbCommandKey))
                (void)DeleteKey(classes.get(), VerbKey);
            return;
        }

        if (UniqueHKey verb = OpenKey(classes.get(), VerbKey, KeyAccess::Create))
            (void)WriteStringValue(verb.get(), nullptr, VerbCaption);
        // Explorer replaces %L with the shortcut's long path, unquoted; "/pin" joins the pieces again.
        if (UniqueHKey command = OpenKey(classes.get(), VerbCommandKey, KeyAccess::Create))
            (void)WriteStringValue(command.get(), nullptr, L"\"" + ExecutablePath() + L"\" /pin %L");
    } catch (...) {
        Log(L"ShellIntegration.InstallShellVerb: unexpected failure");
    }
}

void AddDefaultFavorite() noexcept
{
    try {
        // A user who has the settings key has used the program before: keep their favorites as they are.
        if (KeyExists(HKEY_CURRENT_USER, ProgramKeyPath))
            return;

        std::wstring folder = ExecutablePath();
        const size_t slash = folder.find_last_of(L'\\');
        if (slash == std::wstring::npos)
            return;
        folder.resize(slash + 1);
        // The store lower-cases the path, by which the Explorer verb pins and unpins it, and writes
        // the record as every other favorite's.
        InsertFavorite(DefaultFavoriteCaption, folder + DefaultFavoriteFile, 0, false);
    } catch (...) {
        Log(L"ShellIntegration.AddDefaultFavorite: unexpected failure");
    }
}

} // namespace halvex
