#pragma once

#include "ScriptedDialogs.h"

#include <functional>
#include <utility>

namespace velmora::test {

// The scripted boxes, with a step run once while the next plain box (a
// workstation message) is open, before it is answered: what happens
// meanwhile elsewhere.
class BoxWatch : public ScriptedDialogs {
public:
    std::function<void()> whileOpen;
    void plain(const QString &text) override
    {
        if (auto step = std::exchange(whileOpen, nullptr))
            step();
        ScriptedDialogs::plain(text);
    }
};

} // namespace velmora::test
