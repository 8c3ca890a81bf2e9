#pragma once

#include <span>

// The built-in German and English texts (UTF-8), read only through
// LNG_Main::GetText.
namespace TextTable {

struct Entry {
    int id;
    const char* german;
    const char* english;
};

// The entry of the id, or nullptr when the id has no text.
const Entry* find(int id);

// All entries in ascending id order.
std::span<const Entry> all();

}  // namespace TextTable
