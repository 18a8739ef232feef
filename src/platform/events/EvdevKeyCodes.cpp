#include "platform/events/EvdevKeyCodes.h"

#include <linux/input-event-codes.h>

#include <utility>

#include "platform/events/X11KeySymbols.h"

namespace ravu::platform {

namespace {

constexpr std::pair<std::uint16_t, int> kEvdevCodes[] = {
    {36, KEY_ENTER},     {53, KEY_ESC},       {49, KEY_SPACE},      {48, KEY_TAB},       {51, KEY_BACKSPACE},
    {117, KEY_DELETE},   {123, KEY_LEFT},     {124, KEY_RIGHT},     {125, KEY_DOWN},     {126, KEY_UP},
    {115, KEY_HOME},     {119, KEY_END},      {116, KEY_PAGEUP},    {121, KEY_PAGEDOWN}, {0, KEY_A},
    {1, KEY_S},          {2, KEY_D},          {3, KEY_F},           {4, KEY_H},          {5, KEY_G},
    {6, KEY_Z},          {7, KEY_X},          {8, KEY_C},           {9, KEY_V},          {11, KEY_B},
    {12, KEY_Q},         {13, KEY_W},         {14, KEY_E},          {15, KEY_R},         {16, KEY_Y},
    {17, KEY_T},         {31, KEY_O},         {32, KEY_U},          {34, KEY_I},         {35, KEY_P},
    {37, KEY_L},         {38, KEY_J},         {40, KEY_K},          {45, KEY_N},         {46, KEY_M},
    {18, KEY_1},         {19, KEY_2},         {20, KEY_3},          {21, KEY_4},         {23, KEY_5},
    {22, KEY_6},         {26, KEY_7},         {28, KEY_8},          {25, KEY_9},         {29, KEY_0},
    {50, KEY_GRAVE},     {27, KEY_MINUS},     {24, KEY_EQUAL},      {33, KEY_LEFTBRACE}, {30, KEY_RIGHTBRACE},
    {42, KEY_BACKSLASH}, {41, KEY_SEMICOLON}, {39, KEY_APOSTROPHE}, {43, KEY_COMMA},     {47, KEY_DOT},
    {44, KEY_SLASH},     {122, KEY_F1},       {120, KEY_F2},        {99, KEY_F3},        {118, KEY_F4},
    {96, KEY_F5},        {97, KEY_F6},        {98, KEY_F7},         {100, KEY_F8},       {101, KEY_F9},
    {109, KEY_F10},      {103, KEY_F11},      {111, KEY_F12},       {105, KEY_F13},      {107, KEY_F14},
    {113, KEY_F15},      {106, KEY_F16},      {64, KEY_F17},        {79, KEY_F18},       {80, KEY_F19},
    {57, KEY_CAPSLOCK},
};

}  // namespace

std::optional<int> evdevCodeForMacKeyCode(std::uint16_t macKeyCode) {
    for (const auto& [code, evdev] : kEvdevCodes) {
        if (code == macKeyCode) return evdev;
    }
    return std::nullopt;
}

int evdevCodeForModifierGroup(unsigned group) {
    switch (group) {
        case x11::kControlGroup:
            return KEY_LEFTCTRL;
        case x11::kAltGroup:
            return KEY_LEFTALT;
        default:
            return KEY_LEFTSHIFT;
    }
}

}  // namespace ravu::platform
