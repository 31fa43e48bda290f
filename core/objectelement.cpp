// SPDX-License-Identifier: MIT
#include "core/objectelement.h"

#include <charconv>

namespace quillow {

void appendElementHeader(std::string& text, std::int64_t elementNumber, std::string_view name) {
    char number[24];
    const auto end = std::to_chars(number, number + sizeof number, elementNumber).ptr;
    text += " objectelement { \"eobject";
    text.append(number, end);
    text += "\" \"";
    text += name;
    text += "\"    loc { (";
}

void appendElementBody(std::string& text, const ObjectElement& element) {
    text += ' ';
    text += element.xText;
    if (element.altitudeText) {
        text += ' ';
        text += *element.altitudeText;
    } else {
        text += " 0 ";
    }
    text += ' ';
    text += element.yText;
    text += " ) }  scale {  ";
    text += element.scaleText;
    text += " } ";
    if (element.castShadow) text += "castshadow { }";
    if (element.receiveShadows) text += "receiveshadows { }";
    text += " } ";
}

void appendObjectElement(std::string& text, const ObjectElement& element) {
    appendElementHeader(text, element.elementNumber, element.objectName);
    appendElementBody(text, element);
}

std::string buildObjectElement(const ObjectElement& element) {
    std::string text;
    appendObjectElement(text, element);
    return text;
}

}  // namespace quillow
