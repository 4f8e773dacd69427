#include "otherapps/KinfolioNetwork.h"

namespace qw {

namespace KinfolioNetwork {

bool isAllowed()
{
    return true;
}

}  // namespace KinfolioNetwork

}  // namespace qw
