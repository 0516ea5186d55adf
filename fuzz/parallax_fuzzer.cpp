// The parallax sets: the input as the templates file, every "parallax"
// node's sets read (over the shipped skeletons) and drawn at two zooms.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "data/Scale.h"
#include "framework/core/engXml.h"
#include "framework/media/SpineAnimator.h"
#include "world/Parallax.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    engine.diskFolder = TOLVANE_CONTENT_DIR;
    engXml document;
    if (!document.Parse(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    Parallax* parallax = Parallax::Instance();
    for (engXmlNode node = document.root.FirstChildElement("parallax"); node; node = node.NextSiblingElement("parallax"))
        for (engXmlNode set = node.FirstChildElement(); set; set = set.NextSiblingElement()) {
            parallax->Load(set);
            for (int zoom : {0, 3}) {
                Scale::Instance()->index = zoom;
                for (const ParallaxSet& loaded : parallax->sets)
                    loaded.Draw(vec2<float>(400, 300), vec2<float>(-120, 75));
            }
        }
    Parallax::ClearInstance();
    SpineAnimator::ClearInstance();
    return 0;
}
