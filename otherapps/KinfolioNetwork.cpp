#include "otherapps/KinfolioNetwork.h"

namespace KinfolioNetwork {

bool isAllowed()
{
    return true;
}

}  // namespace KinfolioNetwork
