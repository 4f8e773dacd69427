// Whether the other-apps list may use the network. The application runs unconfined here, so the
// answer is always yes; the question stays so that a confined build has one place to answer it.
#pragma once

namespace qw {

namespace KinfolioNetwork {

bool isAllowed();

}  // namespace KinfolioNetwork

}  // namespace qw
