// Private to the layer: what a SecondObject holds.
#pragma once

#include "platform/qpdf/SecondObject.h"

#include <qpdf/QPDFObjectHandle.hh>

namespace qw {

struct SecondObject::Handle {
    QPDFObjectHandle object;
};

struct SecondObjectAccess {
    static SecondObject make(QPDFObjectHandle object)
    {
        return SecondObject(
            std::make_shared<SecondObject::Handle>(SecondObject::Handle { std::move(object) }));
    }
};

// A handle on a parser value; an uninitialised parser handle gives an absent object.
inline SecondObject makeSecondObject(QPDFObjectHandle object)
{
    return SecondObjectAccess::make(std::move(object));
}

}  // namespace qw
