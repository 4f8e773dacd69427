/*
 * Grants each request and keeps no record, so stopAccess has nothing to undo.
 */
#include "platform/files/SecurityScope.h"

namespace qw::files {

bool startAccess(const std::filesystem::path&)
{
    return true;
}

void stopAccess(const std::filesystem::path&) { }

}  // namespace qw::files
