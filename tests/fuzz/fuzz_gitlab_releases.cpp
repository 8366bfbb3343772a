// The GitLab release list and the newest release the release check takes from it.
#include "tests/fuzz/FuzzTarget.h"

#include "Tavio_tvOS/services/ServiceGitLab.h"

TAVIO_FUZZ_TARGET(gitlab_releases) {
    try {
        const tavio::GitLabRelease latest = tavio::ServiceGitLab::latestRelease(fuzz::bytes(data, size));
        (void)latest;
    } catch (const platform::Error &) {
    }
}
