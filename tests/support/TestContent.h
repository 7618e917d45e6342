#pragma once

#include <initializer_list>
#include <utility>

#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"

// The content tables the game tests share: one king, one weapon and the doctor, with the
// values their expectations were written against.
class TestContent {
public:
    // Adds the king, weapon and doctor tables to `config` and hands it back.
    static RefPtr<Dictionary> withKingWeaponAndDoctor(RefPtr<Dictionary> config = Dictionary::create()) {
        config->setObject(listOf(entry({{"imageName", "pandy"}, {"attackPower", "10"}, {"defencePower", "3"}})), "KCA");
        config->setObject(listOf(entry({{"imageName", "stone_axe"}, {"type", "none"}})), "weaponArray");
        config->setObject(listOf(entry({{"energy", "25"}, {"power", "8"}, {"point", "30000"}})), "doctorArray");
        return config;
    }

    // A table row of text values.
    static RefPtr<Dictionary> entry(std::initializer_list<std::pair<const char*, const char*>> values) {
        auto d = Dictionary::create();
        for (auto [key, value] : values) d->setText(key, value);
        return d;
    }

private:
    static RefPtr<Array> listOf(RefPtr<Dictionary> only) {
        auto list = Array::create();
        list->addObject(only);
        return list;
    }
};
