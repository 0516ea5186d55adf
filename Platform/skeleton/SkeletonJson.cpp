/*
 * Parses skeleton JSON and builds checked SkeletonData from it. ReadSkeletonData parses the text
 * and hands the root to a Reader, which takes bones, slots, skins, events and animations in that
 * order because later sections look up names from earlier ones. The first fault throws Invalid;
 * ReadSkeletonData catches it, stores the message in error_ and returns null, and the partly built
 * data goes away with the Reader. Lengths and positions are multiplied by the scale, while angles,
 * scale factors and weights are not. Attachments come from the loader, after their own JSON fields
 * have been checked.
 */
#include "skeleton/SkeletonJson.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "skeleton/Animation.h"
#include "skeleton/Atlas.h"
#include "skeleton/Attachments.h"
#include "skeleton/Hooks.h"
#include "skeleton/SkeletonData.h"

namespace skel {
namespace {

// Ordered, so skins, animations and events keep the file's order.
using Json = nlohmann::ordered_json;

// Thrown inside the reader only: the first fault ends the read.
struct Invalid {
    std::string message;
};

[[noreturn]] void Fail(std::string message) { throw Invalid{std::move(message)}; }

// An explicit JSON null counts as absent, so optional fields fall back to their defaults for both.
// The pointer leads into the parsed document and is valid only as long as that is.
const Json* Find(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

float Number(const Json& value, const std::string& what) {
    if (!value.is_number()) Fail(what + " is not a number");
    const double number = value.get<double>();
    // The limit lies just under the largest float, so the cast below cannot overflow to infinity.
    if (!std::isfinite(number) || std::fabs(number) > 3.0e38) Fail(what + " is out of range");
    return static_cast<float>(number);
}

float Num(const Json& object, const char* key, float fallback) {
    const Json* value = Find(object, key);
    return value ? Number(*value, std::string("'") + key + "'") : fallback;
}

int Integer(const Json& value, const std::string& what) {
    // Only numbers written as integers pass: 3 is accepted, 3.0 is refused.
    if (!value.is_number_integer()) Fail(what + " is not an integer");
    const long long number = value.get<long long>();
    // The limit of a billion fits an int and leaves room for small additions, such as the place
    // computed in ReadDrawOrder.
    if (number < -1000000000LL || number > 1000000000LL) Fail(what + " is out of range");
    return static_cast<int>(number);
}

int Int(const Json& object, const char* key, int fallback) {
    const Json* value = Find(object, key);
    return value ? Integer(*value, std::string("'") + key + "'") : fallback;
}

std::string Str(const Json& object, const char* key, const std::string& fallback) {
    const Json* value = Find(object, key);
    if (!value) return fallback;
    if (!value->is_string()) Fail(std::string("'") + key + "' is not a text");
    return value->get<std::string>();
}

// Hands its argument back, so a check can sit directly inside a loop header or a call.
const Json& Object(const Json& value, const std::string& what) {
    if (!value.is_object()) Fail(what + " is not an object");
    return value;
}

const Json& Array(const Json& value, const std::string& what) {
    if (!value.is_array()) Fail(what + " is not a list");
    return value;
}

// Reads two digits starting at the given position; the caller must make sure they exist, as
// ColorOf does by checking the length. "80" gives 8 * 16 + 0 = 128, which ColorOf turns into about
// 0.5.
int HexByte(const std::string& text, size_t at) {
    int value = 0;
    for (size_t i = at; i < at + 2; ++i) {
        const char c = text[i];
        value *= 16;
        if (c >= '0' && c <= '9') value += c - '0';
        else if (c >= 'a' && c <= 'f') value += c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') value += c - 'A' + 10;
        else Fail("colour '" + text + "' is not RRGGBBAA");
    }
    return value;
}

Color ColorOf(const Json& object, const char* key) {
    Color color;
    const std::string text = Str(object, key, "");
    // A missing or empty colour stays at the Color default, opaque white.
    if (text.empty()) return color;
    if (text.size() != 8) Fail("colour '" + text + "' is not RRGGBBAA");
    color.r = HexByte(text, 0) / 255.0f;
    color.g = HexByte(text, 2) / 255.0f;
    color.b = HexByte(text, 4) / 255.0f;
    color.a = HexByte(text, 6) / 255.0f;
    return color;
}

// A missing key gives an empty list, not a fault; callers that need a certain length check it
// themselves. Pass a scale of 1 for values that are not distances.
std::vector<float> Floats(const Json& object, const char* key, float scale) {
    std::vector<float> values;
    if (const Json* list = Find(object, key)) {
        // The list check has to come before the loop, because the JSON library would also iterate
        // over the values of an object.
        values.reserve(Array(*list, std::string("'") + key + "'").size());
        for (const Json& value : *list) values.push_back(Number(value, std::string("'") + key + "'") * scale);
    }
    return values;
}

std::vector<int> Ints(const Json& object, const char* key) {
    std::vector<int> values;
    if (const Json* list = Find(object, key)) {
        values.reserve(Array(*list, std::string("'") + key + "'").size());
        for (const Json& value : *list) values.push_back(Integer(value, std::string("'") + key + "'"));
    }
    return values;
}

Curve CurveOf(const Json& key) {
    Curve curve;
    const Json* value = Find(key, "curve");
    // A key without a curve keeps the default Curve, and so does the text "linear", whose branch
    // below is empty on purpose of giving the same result.
    if (!value) return curve;
    if (value->is_string() && value->get<std::string>() == "stepped") {
        curve.kind = Curve::Kind::Stepped;
    } else if (value->is_string() && value->get<std::string>() == "linear") {
    } else if (value->is_array() && value->size() == 4) {
        curve.kind = Curve::Kind::Bezier;
        // The x values are held to 0..1, while the y values are free to go below 0 or above 1, so
        // a curve can overshoot its end value.
        curve.cx1 = std::clamp(Number((*value)[0], "'curve'"), 0.0f, 1.0f);
        curve.cy1 = Number((*value)[1], "'curve'");
        curve.cx2 = std::clamp(Number((*value)[2], "'curve'"), 0.0f, 1.0f);
        curve.cy2 = Number((*value)[3], "'curve'");
    } else {
        Fail("'curve' is not \"stepped\", \"linear\" or four numbers");
    }
    return curve;
}

// Keys must run forwards in time: the timelines search them by halving.
float KeyTime(const Json& key, float previous, const std::string& where) {
    Object(key, "a key of " + where);
    const float time = Num(key, "time", 0);
    // Equal times are allowed: 0, 0.5, 0.5 passes, while 0.5, 0.2 is refused. A missing time
    // counts as 0, so it is accepted only while the previous time is 0 too.
    if (time < 0 || time < previous) Fail("keys of " + where + " are not in time order");
    return time;
}

AttachmentType TypeOf(const std::string& text) {
    if (text == "region") return AttachmentType::Region;
    if (text == "boundingbox") return AttachmentType::BoundingBox;
    if (text == "mesh") return AttachmentType::Mesh;
    if (text == "skinnedmesh") return AttachmentType::SkinnedMesh;
    // Fail does not return, so no value is needed here. The comparison is exact, so "Region" with
    // a capital ends up here.
    Fail("Unknown attachment type: " + text);
}

// Walks the parsed document once and gathers the result in data_. Being a member, data_ lets each
// section look up what the earlier ones stored.
class Reader {
public:
    Reader(AttachmentLoader& loader, float scale) : loader_(loader), scale_(scale) {}

    std::unique_ptr<SkeletonData> Read(const Json& root) {
        Object(root, "the skeleton");
        data_ = std::make_unique<SkeletonData>();
        if (const Json* bones = Find(root, "bones")) ReadBones(Array(*bones, "'bones'"));
        if (const Json* slots = Find(root, "slots")) ReadSlots(Array(*slots, "'slots'"));
        if (const Json* skins = Find(root, "skins")) ReadSkins(Object(*skins, "'skins'"));
        if (const Json* events = Find(root, "events")) ReadEvents(Object(*events, "'events'"));
        if (const Json* animations = Find(root, "animations"))
            for (auto& [name, animation] : Object(*animations, "'animations'").items()) ReadAnimation(name, animation);
        // A member is not moved implicitly on return, and a unique_ptr cannot be copied, so the
        // move must be written out.
        return std::move(data_);
    }

private:
    void ReadBones(const Json& bones) {
        for (const Json& bone : bones) {
            Object(bone, "a bone");
            BoneData data;
            data.name = Str(bone, "name", "");
            if (data.name.empty()) Fail("a bone has no name");
            // Lookups return the first match, so a second bone of the same name could not be
            // reached by name.
            if (data_->FindBoneIndex(data.name) >= 0) Fail("bone '" + data.name + "' is named twice");
            const std::string parent = Str(bone, "parent", "");
            if (!parent.empty()) {
                // Parents come first, so world transforms can run in order.
                data.parent = data_->FindBoneIndex(parent);
                // The bone itself is added only at the end of the loop body, so naming itself or a
                // later bone as parent fails here. That also rules out cycles.
                if (data.parent < 0) Fail("parent bone '" + parent + "' of '" + data.name + "' not found");
            }
            data.length = Num(bone, "length", 0) * scale_;
            data.x = Num(bone, "x", 0) * scale_;
            data.y = Num(bone, "y", 0) * scale_;
            // Angles and scale factors have no length in them, so the reader's scale leaves them
            // alone.
            data.rotation = Num(bone, "rotation", 0);
            data.scaleX = Num(bone, "scaleX", 1);
            data.scaleY = Num(bone, "scaleY", 1);
            data_->bones.push_back(std::move(data));
        }
    }

    void ReadSlots(const Json& slots) {
        for (const Json& slot : slots) {
            Object(slot, "a slot");
            SlotData data;
            data.name = Str(slot, "name", "");
            if (data.name.empty()) Fail("a slot has no name");
            if (data_->FindSlotIndex(data.name) >= 0) Fail("slot '" + data.name + "' is named twice");
            const std::string bone = Str(slot, "bone", "");
            data.bone = data_->FindBoneIndex(bone);
            // A missing "bone" fails here as well: it reads as an empty name, and ReadBones
            // refuses bones without a name.
            if (data.bone < 0) Fail("bone '" + bone + "' of slot '" + data.name + "' not found");
            data.color = ColorOf(slot, "color");
            // The name is not checked here, since skins are read later. If no skin has it, the
            // skeleton's lookup returns null and the slot starts empty.
            data.attachmentName = Str(slot, "attachment", "");
            data_->slots.push_back(std::move(data));
        }
    }

    void ReadSkins(const Json& skins) {
        for (auto& [skinName, slots] : skins.items()) {
            if (data_->FindSkin(skinName)) Fail("skin '" + skinName + "' is named twice");
            // The skin is stored before its attachments are read, so data_ owns it if a later
            // fault ends the read. Its address stays the same when the skins vector grows, which
            // the defaultSkin pointer relies on.
            data_->skins.push_back(std::make_unique<Skin>(skinName));
            Skin* skin = data_->skins.back().get();
            if (skinName == "default") data_->defaultSkin = skin;
            for (auto& [slotName, attachments] : Object(slots, "skin '" + skinName + "'").items()) {
                const int slotIndex = data_->FindSlotIndex(slotName);
                if (slotIndex < 0) Fail("slot '" + slotName + "' of skin '" + skinName + "' not found");
                // The JSON key is the name the skin files the attachment under; the attachment's
                // own name may be different. AddAttachment takes over the returned pointer.
                for (auto& [key, map] : Object(attachments, "slot '" + slotName + "'").items())
                    skin->AddAttachment(slotIndex, key, ReadAttachment(*skin, key, map));
            }
        }
    }

    Attachment* ReadAttachment(Skin& skin, const std::string& key, const Json& map) {
        Object(map, "attachment '" + key + "'");
        const AttachmentType type = TypeOf(Str(map, "type", "region"));
        // Each default builds on the one before. An entry under the key "head" with the name
        // "head2" and no path gets the path "head2"; with neither, both are "head".
        const std::string name = Str(map, "name", key);
        const std::string path = Str(map, "path", name);
        // Everything the attachment needs is read before the loader runs,
        // so a refused file never leaves a loaded picture behind.
        std::unique_ptr<Attachment> attachment;
        switch (type) {
        case AttachmentType::Region: {
            // A local attachment serves as a holder for the parsed values. Attachments cannot be
            // copied, so the values are carried over one by one to the object the loader makes.
            RegionAttachment fields(name);
            fields.x = Num(map, "x", 0) * scale_;
            fields.y = Num(map, "y", 0) * scale_;
            fields.rotation = Num(map, "rotation", 0);
            fields.scaleX = Num(map, "scaleX", 1);
            fields.scaleY = Num(map, "scaleY", 1);
            // The fallback is scaled like a given value: with a scale of 0.5 a missing width
            // becomes 16.
            fields.width = Num(map, "width", 32) * scale_;
            fields.height = Num(map, "height", 32) * scale_;
            fields.color = ColorOf(map, "color");
            auto* region = Create<RegionAttachment>(skin, type, name, path, &attachment);
            region->path = path;
            region->x = fields.x;
            region->y = fields.y;
            region->rotation = fields.rotation;
            region->scaleX = fields.scaleX;
            region->scaleY = fields.scaleY;
            region->width = fields.width;
            region->height = fields.height;
            region->color = fields.color;
            // Must come after all the placement fields are set, because it bakes them into the
            // corners. The region sizes are not touched here, so it uses whatever the loaded
            // object already holds.
            region->UpdateOffset();
            break;
        }
        case AttachmentType::BoundingBox: {
            std::vector<float> vertices = Floats(map, "vertices", scale_);
            // Coordinates are x, y pairs, so an odd count would leave a point without its y.
            if (vertices.size() % 2) Fail("bounding box '" + key + "' has an odd number of coordinates");
            Create<BoundingBoxAttachment>(skin, type, name, path, &attachment)->vertices = std::move(vertices);
            break;
        }
        case AttachmentType::Mesh: {
            MeshAttachment fields(name);
            ReadMeshFields(map, key, &fields);
            fields.vertices = Floats(map, "vertices", scale_);
            // Both lists hold two floats per vertex. Equal sizes mean that triangle indices,
            // checked against the texture coordinates, fit the vertices too.
            if (fields.vertices.size() != fields.regionUVs.size())
                Fail("mesh '" + key + "' has not one vertex for each texture coordinate");
            auto* mesh = Create<MeshAttachment>(skin, type, name, path, &attachment);
            CopyMeshFields(fields, path, mesh);
            mesh->vertices = std::move(fields.vertices);
            break;
        }
        case AttachmentType::SkinnedMesh: {
            SkinnedMeshAttachment fields(name);
            ReadMeshFields(map, key, &fields);
            // Needs the texture coordinates from ReadMeshFields, whose number sets how many
            // vertices are read.
            ReadSkinnedVertices(map, key, &fields);
            auto* mesh = Create<SkinnedMeshAttachment>(skin, type, name, path, &attachment);
            CopyMeshFields(fields, path, mesh);
            mesh->bones = std::move(fields.bones);
            mesh->weights = std::move(fields.weights);
            break;
        }
        }
        // Until here the unique_ptr deletes the attachment if anything throws; from here the
        // caller owns it.
        return attachment.release();
    }

    // Asks the loader for an attachment and stores it in out before checking it, so a failed check
    // still frees it. The returned pointer is the same object, seen as its real type.
    template <typename T>
    T* Create(Skin& skin, AttachmentType type, const std::string& name, const std::string& path,
              std::unique_ptr<Attachment>* out) {
        out->reset(loader_.CreateAttachment(&skin, type, name.c_str(), path.c_str()));
        if (!*out) {
            // The two error texts are joined as they are, for example "Unknown attachment type: "
            // and "2". A loader that gives no reason gets a general message with the name.
            std::string why = loader_.error1 + loader_.error2;
            Fail(why.empty() ? "Unable to create attachment: " + name : why);
        }
        // The cast below is unchecked, so the type tag must match the requested one first.
        if ((*out)->type != type) Fail("the loader made attachment '" + name + "' of another type");
        return static_cast<T*>(out->get());
    }

    void ReadMeshFields(const Json& map, const std::string& key, MeshBase* mesh) {
        // Texture coordinates are fractions of the picture, hence a scale of 1.
        mesh->regionUVs = Floats(map, "uvs", 1);
        if (mesh->regionUVs.size() % 2) Fail("mesh '" + key + "' has an odd number of texture coordinates");
        mesh->triangles = Ints(map, "triangles");
        if (mesh->triangles.size() % 3) Fail("mesh '" + key + "' has a partial triangle");
        // Two floats make one vertex: eight values give 4 vertices, and triangle indices must then
        // lie in 0..3.
        const int vertexCount = static_cast<int>(mesh->regionUVs.size() / 2);
        for (int index : mesh->triangles)
            if (index < 0 || index >= vertexCount) Fail("mesh '" + key + "' names a vertex it does not have");
        mesh->hullLength = Int(map, "hull", 0);
        mesh->color = ColorOf(map, "color");
        mesh->width = Num(map, "width", 0) * scale_;
        mesh->height = Num(map, "height", 0) * scale_;
    }

    // Moves the lists out of the source, so checks that need their sizes must run before this. The
    // region fields are not copied, which keeps the values on the loader's object.
    void CopyMeshFields(MeshBase& from, const std::string& path, MeshBase* to) {
        to->path = path;
        to->regionUVs = std::move(from.regionUVs);
        to->triangles = std::move(from.triangles);
        to->hullLength = from.hullLength;
        to->color = from.color;
        to->width = from.width;
        to->height = from.height;
        // Comes last because it computes uvs from the regionUVs just moved in and the region
        // fields of the target.
        to->UpdateUVs();
    }

    // Per vertex: bone count n, then n times bone index, x, y, weight.
    void ReadSkinnedVertices(const Json& map, const std::string& key, SkinnedMeshAttachment* mesh) {
        // A missing list is read as an empty one, which passes only for a mesh without texture
        // coordinates.
        const Json* list = Find(map, "vertices");
        const Json empty = Json::array();
        const Json& vertices = list ? Array(*list, "'vertices'") : empty;
        const size_t vertexCount = mesh->regionUVs.size() / 2;
        const std::string what = "skinned mesh '" + key + "'";
        size_t i = 0;
        for (size_t v = 0; v < vertexCount; ++v) {
            if (i >= vertices.size()) Fail(what + " has too few vertices");
            const int count = Integer(vertices[i++], "'vertices'");
            // Each bone takes four values, so a count of 2 needs 8 more. Checking this once keeps
            // the reads in the loop below inside the list, and testing for less than 1 first keeps
            // a negative count out of the unsigned cast.
            if (count < 1 || vertices.size() - i < static_cast<size_t>(count) * 4)
                Fail(what + " has a vertex with a bad bone count");
            // The flat list is split in two: with a scale of 1, the values 1, 0, 5, 6, 1 add 1, 0
            // to bones and 5, 6, 1 to weights. SkinnedMeshAttachment::ComputeWorldVertices walks
            // both in this order.
            mesh->bones.push_back(count);
            for (int n = 0; n < count; ++n) {
                const int bone = Integer(vertices[i++], "'vertices'");
                // All bones have been read by now, so an index may name any of them.
                // ComputeWorldVertices uses it without checking again.
                if (bone < 0 || bone >= static_cast<int>(data_->bones.size()))
                    Fail(what + " names a bone that does not exist");
                mesh->bones.push_back(bone);
                mesh->weights.push_back(Number(vertices[i++], "'vertices'") * scale_);
                mesh->weights.push_back(Number(vertices[i++], "'vertices'") * scale_);
                // The weight is a share, not a distance, so it is not scaled.
                mesh->weights.push_back(Number(vertices[i++], "'vertices'"));
            }
        }
        // Leftover values mean that the vertices and texture coordinates do not belong together.
        if (i != vertices.size()) Fail(what + " has more vertices than texture coordinates");
    }

    void ReadEvents(const Json& events) {
        for (auto& [name, map] : events.items()) {
            Object(map, "event '" + name + "'");
            auto event = std::make_unique<EventData>();
            event->name = name;
            // These values are the event's defaults; ReadEventTimeline uses them for keys that
            // leave them out.
            event->intValue = Int(map, "int", 0);
            event->floatValue = Num(map, "float", 0);
            event->stringValue = Str(map, "string", "");
            data_->events.push_back(std::move(event));
        }
    }

    void ReadAnimation(const std::string& name, const Json& map) {
        Object(map, "animation '" + name + "'");
        // Timelines are gathered locally and attached to an animation only once all of them have
        // been read.
        std::vector<std::unique_ptr<Timeline>> timelines;
        if (const Json* bones = Find(map, "bones")) {
            for (auto& [boneName, kinds] : Object(*bones, "'bones'").items()) {
                const int bone = data_->FindBoneIndex(boneName);
                if (bone < 0) Fail("bone '" + boneName + "' of animation '" + name + "' not found");
                for (auto& [kind, keys] : Object(kinds, "bone '" + boneName + "'").items())
                    timelines.push_back(ReadBoneTimeline(bone, boneName, kind, Array(keys, "'" + kind + "'")));
            }
        }
        if (const Json* slots = Find(map, "slots")) {
            for (auto& [slotName, kinds] : Object(*slots, "'slots'").items()) {
                const int slot = data_->FindSlotIndex(slotName);
                if (slot < 0) Fail("slot '" + slotName + "' of animation '" + name + "' not found");
                for (auto& [kind, keys] : Object(kinds, "slot '" + slotName + "'").items())
                    timelines.push_back(ReadSlotTimeline(slot, slotName, kind, Array(keys, "'" + kind + "'")));
            }
        }
        if (const Json* events = Find(map, "events")) timelines.push_back(ReadEventTimeline(Array(*events, "'events'")));
        if (const Json* order = Find(map, "draworder")) timelines.push_back(ReadDrawOrder(Array(*order, "'draworder'")));
        float duration = 0;
        // The animation lasts as long as its longest timeline: 0.5 and 1.25 give 1.25. Without
        // timelines it is 0.
        for (const auto& timeline : timelines) duration = std::max(duration, timeline->Duration());
        if (data_->FindAnimation(name)) Fail("animation '" + name + "' is named twice");
        auto animation = std::make_unique<Animation>(name, duration);
        animation->timelines = std::move(timelines);
        data_->animations.push_back(std::move(animation));
    }

    std::unique_ptr<Timeline> ReadBoneTimeline(int bone, const std::string& boneName, const std::string& kind,
                                               const Json& keys) {
        const std::string where = "'" + kind + "' of bone '" + boneName + "'";
        // Starting at 0 lets the first key stand at time 0; KeyTime refuses negative times.
        float last = 0;
        if (kind == "rotate") {
            auto timeline = std::make_unique<RotateTimeline>();
            timeline->boneIndex = bone;
            for (const Json& key : keys) {
                last = KeyTime(key, last, where);
                timeline->keys.push_back({last, Num(key, "angle", 0), CurveOf(key)});
            }
            return timeline;
        }
        // Both kinds share one timeline type and differ in the stored kind, the factor and the
        // fallback.
        if (kind == "translate" || kind == "scale") {
            auto timeline = std::make_unique<TranslateTimeline>();
            timeline->boneIndex = bone;
            const bool translate = kind == "translate";
            timeline->kind = translate ? TranslateTimeline::Kind::Translate : TranslateTimeline::Kind::Scale;
            const float factor = translate ? scale_ : 1;
            // A missing component gets the neutral value, 0 for a move and 1 for a scale, so a
            // scale key with only x = 2 reads as (2, 1).
            const float fallback = translate ? 0 : 1;
            for (const Json& key : keys) {
                last = KeyTime(key, last, where);
                timeline->keys.push_back(
                    {last, Num(key, "x", fallback) * factor, Num(key, "y", fallback) * factor, CurveOf(key)});
            }
            return timeline;
        }
        Fail("unknown bone timeline " + where);
    }

    std::unique_ptr<Timeline> ReadSlotTimeline(int slot, const std::string& slotName, const std::string& kind,
                                               const Json& keys) {
        const std::string where = "'" + kind + "' of slot '" + slotName + "'";
        float last = 0;
        if (kind == "attachment") {
            auto timeline = std::make_unique<AttachmentTimeline>();
            timeline->slotIndex = slot;
            for (const Json& key : keys) {
                last = KeyTime(key, last, where);
                const std::string attachment = Str(key, "name", "");
                // A missing, null or empty name all arrive here as empty text and set the last
                // value of the key to true.
                timeline->keys.push_back({last, attachment, attachment.empty()});
            }
            return timeline;
        }
        if (kind == "color") {
            auto timeline = std::make_unique<ColorTimeline>();
            timeline->slotIndex = slot;
            for (const Json& key : keys) {
                last = KeyTime(key, last, where);
                // A key without a colour stands for opaque white, not for the slot's setup colour.
                timeline->keys.push_back({last, ColorOf(key, "color"), CurveOf(key)});
            }
            return timeline;
        }
        Fail("unknown slot timeline " + where);
    }

    std::unique_ptr<Timeline> ReadEventTimeline(const Json& keys) {
        auto timeline = std::make_unique<EventTimeline>();
        float last = 0;
        for (const Json& key : keys) {
            last = KeyTime(key, last, "'events'");
            const std::string name = Str(key, "name", "");
            const EventData* event = data_->FindEvent(name);
            if (!event) Fail("event '" + name + "' not found");
            // Each value falls back on its own: if the event's int is 3, a key that sets only
            // "string" still carries 3. The key keeps a pointer to the event, which data_ holds on
            // the heap, so the address does not change when the events list grows.
            timeline->keys.push_back({last, event, Int(key, "int", event->intValue),
                                      Num(key, "float", event->floatValue), Str(key, "string", event->stringValue)});
        }
        return timeline;
    }

    // Each key lists the slots that move and by how many places; the other
    // slots keep their setup order in the places left.
    std::unique_ptr<Timeline> ReadDrawOrder(const Json& keys) {
        auto timeline = std::make_unique<DrawOrderTimeline>();
        const int slotCount = static_cast<int>(data_->slots.size());
        float last = 0;
        for (const Json& key : keys) {
            last = KeyTime(key, last, "'draworder'");
            std::vector<int> order;
            // A key without offsets keeps an empty list, while a key with offsets gets one entry
            // for each slot.
            if (const Json* offsets = Find(key, "offsets")) {
                // -1 marks a place not yet taken. Slots moved explicitly claim their places first,
                // and the rest fill the gaps afterwards.
                order.assign(slotCount, -1);
                std::vector<int> unchanged;
                int original = 0;
                for (const Json& offset : Array(*offsets, "'offsets'")) {
                    const std::string slotName = Str(Object(offset, "an offset"), "slot", "");
                    const int slot = data_->FindSlotIndex(slotName);
                    if (slot < 0) Fail("slot '" + slotName + "' of a draw order not found");
                    // original stands one past the last listed slot, so a slot listed twice or out
                    // of order is caught here.
                    if (slot < original) Fail("draw order offsets are not in slot order");
                    while (original < slot) unchanged.push_back(original++);
                    // original now equals slot, so the offset counts from the setup place. With
                    // four slots and slot 0 moved by 2, place 2 is taken; slots 1, 2, 3 then fill
                    // the gaps and the order is 1, 2, 0, 3.
                    const int place = original + Int(offset, "offset", 0);
                    if (place < 0 || place >= slotCount || order[place] != -1)
                        Fail("draw order moves slot '" + slotName + "' to a taken or missing place");
                    order[place] = original++;
                }
                while (original < slotCount) unchanged.push_back(original++);
                size_t next = 0;
                // Each listed slot took exactly one place, so the free places and the unchanged
                // slots are equal in number and next stays in range.
                for (int& index : order)
                    if (index == -1) index = unchanged[next++];
            }
            timeline->keys.push_back({last, std::move(order)});
        }
        return timeline;
    }

    AttachmentLoader& loader_;
    const float scale_;
    std::unique_ptr<SkeletonData> data_;
};

}  // namespace

// The loader is made here, so this object must dispose of it.
SkeletonJson::SkeletonJson(Atlas* atlas) : loader_(CreateAtlasAttachmentLoader(atlas)), ownsLoader_(true) {}

// The loader stays with the caller and must live as long as this reader is used.
SkeletonJson::SkeletonJson(AttachmentLoader* loader) : loader_(loader), ownsLoader_(false) {}

SkeletonJson::~SkeletonJson() {
    // The loader's destructor is protected, so it cannot be deleted directly; its own dispose
    // function frees the whole record, including fields added by a derived loader.
    if (ownsLoader_ && loader_) loader_->Dispose();
}

std::unique_ptr<SkeletonData> SkeletonJson::ReadSkeletonData(const char* json, int length) {
    error_.clear();
    if (!loader_) {
        error_ = "No attachment loader";
        return nullptr;
    }
    // Null text or a length of zero or less becomes an empty range, which the parser reports as
    // not being JSON.
    const char* begin = json ? json : "";
    const char* end = begin + (json && length > 0 ? length : 0);
    // The last argument turns off parser exceptions, so bad syntax comes back as a discarded value
    // and is handled by the test below.
    const Json root = Json::parse(begin, end, nullptr, false);
    if (root.is_discarded()) {
        error_ = "Invalid skeleton JSON: not JSON text";
        return nullptr;
    }
    try {
        // The Reader is a temporary, so when it throws, the data and attachments read so far are
        // destroyed with it.
        return Reader(*loader_, scale).Read(root);
    } catch (const Invalid& invalid) {
        // Catches the reader's own faults; the handler after it catches those the JSON library
        // raises while values are read.
        error_ = "Invalid skeleton JSON: " + invalid.message;
    } catch (const Json::exception& exception) {
        error_ = std::string("Invalid skeleton JSON: ") + exception.what();
    }
    return nullptr;
}

std::unique_ptr<SkeletonData> SkeletonJson::ReadSkeletonDataFile(const std::string& path) {
    int length = 0;
    char* json = ReadFile(path.c_str(), &length);
    if (!json) {
        // ReadSkeletonData is not reached on this path, so the error text is set here and replaces
        // any older one.
        error_ = "Unable to read skeleton file: " + path;
        return nullptr;
    }
    std::unique_ptr<SkeletonData> data = ReadSkeletonData(json, length);
    // The parsed data holds its own copies of names and numbers, so the buffer can go now. It must
    // be released with free, because file hooks allocate with malloc.
    std::free(json);
    return data;
}

}  // namespace skel
