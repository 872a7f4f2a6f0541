#include "app/ShellIntegration.h"

#include "app/ExecutablePath.h"
#include "catalog/FavoriteItems.h"
#include "platform/Handles.h"
#include "platform/Logger.h"
#include "platform/Registry.h"

#include <string>

namespace halvex {

namespace {

constexpr wchar_t VerbKey[] = L"lnkfile\\shell\\StartMenuHalvex";
constexpr wchar_t VerbCommandKey[] = L"lnkfile\\shell\\StartMenuHalvex\\command";
constexpr wchar_t VerbCaption[] = L"Pin/unpin from Start Menu";
constexpr wchar_t DefaultFavoriteFile[] = L"Veradav 8 Eved.lnk";
constexpr wchar_t DefaultFavoriteCaption[] = L"Veradav 8 Eved";

} // namespace

void InstallShellVerb(bool install) noexcept
{
    try {
        // Writing under HKEY_CLASSES_ROOT needs administrator rights; find out once, quietly.
        if (!OpenKey(HKEY_CLASSES_ROOT, L"exefile\\shell", KeyAccess::Create))
            return;

        if (!install) {
            if (KeyExists(HKEY_CLASSES_ROOT, VerbKey) && DeleteKey(HKEY_CLASSES_ROOT, VerbCommandKey))
                (void)DeleteKey(HKEY_CLASSES_ROOT, VerbKey);
            return;
        }

        if (UniqueHKey verb = OpenKey(HKEY_CLASSES_ROOT, VerbKey, KeyAccess::Create))
            (void)WriteStringValue(verb.get(), nullptr, VerbCaption);
        // Explorer replaces %L with the shortcut's long path, unquoted; "/pin" joins the pieces again.
        if (UniqueHKey command = OpenKey(HKEY_CLASSES_ROOT, VerbCommandKey, KeyAccess::Create))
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
