// Catching the record-file failure that an operation must raise.
#pragma once

#include <gtest/gtest.h>

#include "FichierGest.h"

template <class F>
EInOutError CaughtIOError(F&& f) {
    try {
        f();
    } catch (const EInOutError& e) {
        return e;
    }
    ADD_FAILURE() << "no EInOutError";
    return EInOutError(0, "none");
}
