// Tagged values: texts from outside (data files, messages) taken as tagged
// values and converted to every kind.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "framework/core/TaggedValue.h"

namespace {

void ConvertAll(const TaggedValue& value) {
    bool flag = false;
    int number = 0;
    float real = 0.0f;
    std::string text;
    std::wstring wide;
    TBaseColor<int> colour;
    value.ToBool(flag);
    value.ToInt(number);
    value.ToFloat(real);
    value.ToString(text);
    value.ToWideString(wide);
    value.ToColor(colour);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::World();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const TaggedValue text = TaggedValue::FromString(input);
    ConvertAll(text);
    IsNumericWideText(text.text);
    // The same text as a list of its '|'-separated parts.
    std::vector<TaggedValue> parts;
    size_t start = 0;
    for (size_t bar; parts.size() < 16 && (bar = input.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(TaggedValue::FromString(input.substr(start, bar - start)));
    parts.push_back(TaggedValue::FromString(input.substr(start)));
    ConvertAll(TaggedValue::FromList(parts));
    return 0;
}
