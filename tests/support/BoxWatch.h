#pragma once

#include "ScriptedDialogs.h"

#include <functional>
#include <utility>

namespace velmora::test {

// The scripted boxes, with a step run once while the next plain box (a
// workstation message) or the next question is open, before it is
// answered: what happens meanwhile elsewhere.
class BoxWatch : public ScriptedDialogs {
public:
    std::function<void()> whileOpen;
    std::function<void()> whileAsked;
    void plain(const QString &text) override
    {
        if (auto step = std::exchange(whileOpen, nullptr))
            step();
        ScriptedDialogs::plain(text);
    }
    bool question(const QString &text) override
    {
        if (auto step = std::exchange(whileAsked, nullptr))
            step();
        return ScriptedDialogs::question(text);
    }
};

} // namespace velmora::test
