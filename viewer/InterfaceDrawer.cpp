/*
 * Paints the interface by walking each root canvas's object tree depth first: an object's own
 * components, then its children over them. The layout is handed down the walk, since a child's
 * rectangle is worked out from its parent's. Each painter turns the layout rectangle, whose y
 * grows upwards, into ImGui pixels and adds shapes to one shared draw list. Later shapes cover
 * earlier ones there, so the order of calls is the stacking order. Marker labels take a separate
 * path and arrive with their screen points already worked out.
 */
#include "viewer/InterfaceDrawer.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Outline.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace skirmish::viewer {
namespace {

// The screen rectangle in ImGui's space (origin top-left, y down).
struct PixelRect {
    ImVec2 min, max;
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    ImVec2 centre() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
};

struct DrawContext {
    ImDrawList& drawList;
    float screenHeight;
};

// Layout rectangles start at the bottom left with y up, so top and bottom swap. On a screen 1080
// high, y 100 with height 50 becomes 930 to 980.
PixelRect ToPixels(const Rect& rect, float screenHeight) {
    return {{rect.x, screenHeight - (rect.y + rect.height)}, {rect.x + rect.width, screenHeight - rect.y}};
}

// The fade multiplies the colour's own alpha before clamping, so a colour brighter than 1 is cut
// to the range ImGui packs into bytes.
ImU32 ToImColor(Color color, float alpha = 1) {
    return ImGui::ColorConvertFloat4ToU32(
        {Mathf::Clamp01(color.r), Mathf::Clamp01(color.g), Mathf::Clamp01(color.b), Mathf::Clamp01(color.a * alpha)});
}

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The tint a button puts on its graphic: the image it names, or the image
// beside it when it names none.
Color ButtonTint(const Image& image) {
    // Starts at the image's own object and climbs, so the nearest matching button wins. A button
    // that names another image is passed over, and one that names none tints only images on its
    // own object.
    for (const Transform* t = &image.transform(); t; t = t->parent())
        for (Button* button : t->gameObject().GetComponents<Button>()) {
            Image* target = button->targetGraphic.get();
            if (target == &image || (!target && &button->gameObject() == &image.gameObject()))
                return button->currentColor();
        }
    return Color::white();
}

void FillShape(DrawContext& ctx, SpriteShape shape, const PixelRect& rect, ImU32 color) {
    switch (shape) {
        case SpriteShape::Circle:
            ctx.drawList.AddCircleFilled(rect.centre(), std::min(rect.width(), rect.height()) * 0.5f, color, 40);
            break;
        case SpriteShape::RoundedRectangle:
            ctx.drawList.AddRectFilled(rect.min, rect.max, color, std::min(rect.width(), rect.height()) * 0.25f);
            break;
        case SpriteShape::Rectangle:
        case SpriteShape::Glyph:
            ctx.drawList.AddRectFilled(rect.min, rect.max, color);
            break;
    }
}

void DrawCentredText(DrawContext& ctx, const std::string& text, const PixelRect& rect, float sizePixels, ImU32 color) {
    ImFont* font = ImGui::GetFont();
    ImVec2 size = font->CalcTextSizeA(sizePixels, FLT_MAX, 0, text.c_str());
    ImVec2 centre = rect.centre();
    ctx.drawList.AddText(font, sizePixels, {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f}, color, text.c_str());
}

// A radial fill: the pie from twelve o'clock clockwise, clipped to the image.
void DrawRadialFill(DrawContext& ctx, const PixelRect& rect, float amount, ImU32 color) {
    if (amount <= 0) return;
    ImVec2 centre = rect.centre();
    // Half the diagonal, so the pie reaches the corners: a 30 by 40 image gets radius 25. The clip
    // rectangle cuts off what sticks out past the edges.
    float radius = std::hypot(rect.width(), rect.height()) * 0.5f;
    constexpr float start = -Mathf::PI * 0.5f;
    ctx.drawList.PushClipRect(rect.min, rect.max, true);
    ctx.drawList.PathLineTo(centre);
    // With y down, growing angles run clockwise on screen. An amount of 0.25 goes from -90 to 0
    // degrees, which is twelve to three o'clock.
    ctx.drawList.PathArcTo(centre, radius, start, start + 2 * Mathf::PI * amount, 64);
    ctx.drawList.PathFillConvex(color);
    ctx.drawList.PopClipRect();
}

void DrawImage(DrawContext& ctx, const Image& image, const Rect& screenRect, float alpha) {
    const Sprite* sprite = image.sprite.get();
    // The image's colour and the button's tint apply to both background and glyph; the sprite's
    // own colour goes into the background only, as the glyph has a colour of its own.
    Color tint = Multiply(image.color, ButtonTint(image));
    Color fill = sprite ? Multiply(tint, sprite->color) : tint;
    SpriteShape shape = sprite ? sprite->shape : SpriteShape::Rectangle;
    PixelRect whole = ToPixels(screenRect, ctx.screenHeight);
    // A radial fill ignores the sprite's shape and is cut from the whole rectangle; other images
    // draw their shape in the part that FilledRect leaves.
    if (image.imageType == ImageType::Filled && image.fillMethod == FillMethod::Radial360) {
        DrawRadialFill(ctx, whole, image.clampedFillAmount(), ToImColor(fill, alpha));
    } else if (shape != SpriteShape::Glyph || fill.a > 0) {
        PixelRect shown = ToPixels(image.FilledRect(screenRect), ctx.screenHeight);
        if (shown.width() > 0 && shown.height() > 0) FillShape(ctx, shape, shown, ToImColor(fill, alpha));
    }
    // The glyph is sized and centred on the whole rectangle, not the filled part, so it stays put
    // while the fill changes.
    if (sprite && shape == SpriteShape::Glyph && !sprite->glyph.empty())
        DrawCentredText(ctx, sprite->glyph, whole, whole.height() * 0.8f,
                        ToImColor(Multiply(sprite->glyphColor, tint), alpha));
}

struct TextLine {
    std::vector<TextRun> runs;
    float width = 0;
    float height = 0;
};

// Breaks the runs into lines at line breaks and, word by word, wherever a
// line would grow wider than `maxWidth` pixels (labels wrap like the
// toolkit's text does); each line is measured at `pixelsPerUnit`.
std::vector<TextLine> LayOutLines(const std::vector<TextRun>& runs, float pixelsPerUnit, int baseFontSize,
                                  float maxWidth) {
    std::vector<TextLine> lines(1);
    ImFont* font = ImGui::GetFont();
    auto place = [&](const TextRun& style, std::string word) {
        // A run without a size of its own takes the label's. DrawText repeats this formula and the
        // two must agree, or the widths measured here won't match what is drawn.
        float size = static_cast<float>(style.fontSize > 0 ? style.fontSize : baseFontSize) * pixelsPerUnit;
        float width = font->CalcTextSizeA(size, FLT_MAX, 0, word.c_str()).x;
        // Trailing spaces don't count when deciding whether a word fits, though they do add to the
        // line's width for the word after it.
        size_t lastVisible = word.find_last_not_of(' ');
        float visibleWidth = lastVisible == std::string::npos
                                 ? 0
                                 : font->CalcTextSizeA(size, FLT_MAX, 0, word.substr(0, lastVisible + 1).c_str()).x;
        // With a limit of 100, a line at 95 and a word 10 wide, 105 is too much and the word
        // starts a new line. The first word on a line is placed however wide it is, so an overlong
        // word sticks out instead of leaving an empty line above it.
        if (!lines.back().runs.empty() && lines.back().width + visibleWidth > maxWidth) {
            lines.emplace_back();
            if (lastVisible == std::string::npos) return;  // no spaces at the start of a wrapped line
        }
        TextLine& line = lines.back();
        line.height = std::max(line.height, size);
        line.width += width;
        TextRun piece = style;
        piece.text = std::move(word);
        line.runs.push_back(std::move(piece));
    };
    for (const TextRun& run : runs) {
        size_t begin = 0;
        while (begin < run.text.size()) {
            if (run.text[begin] == '\n') {
                lines.emplace_back();
                ++begin;
                continue;
            }
            // A word with the spaces after it.
            size_t end = run.text.find_first_of(" \n", begin);
            // At a line break this stops on the break itself, which the next pass handles. Each
            // pass moves forward by at least one character, even when the run starts with spaces,
            // so the loop ends.
            end = end == std::string::npos ? run.text.size() : run.text.find_first_not_of(' ', end);
            if (end == std::string::npos) end = run.text.size();
            place(run, run.text.substr(begin, end - begin));
            begin = end;
        }
    }
    // A line with no runs, from a blank line or an empty label, still takes up the label's own
    // font height.
    for (TextLine& line : lines)
        if (line.height == 0) line.height = static_cast<float>(baseFontSize) * pixelsPerUnit;
    return lines;
}

void DrawText(DrawContext& ctx, const Text& label, const RectTransform::ScreenLayout& layout, float alpha) {
    PixelRect rect = ToPixels(layout.rect, ctx.screenHeight);
    const Outline* outline = label.gameObject().GetComponent<Outline>();
    if (outline && !outline->enabled()) outline = nullptr;
    // The rim: the text in the outline's colour at eight offsets around each glyph, drawn first.
    std::vector<ImVec2> rimOffsets;
    if (outline) {
        // The outline's distance is in layout units, so it is scaled per axis to pixels like the
        // text.
        float dx = outline->effectDistance.x * layout.pixelsPerUnit.x, dy = outline->effectDistance.y * layout.pixelsPerUnit.y;
        for (int ox = -1; ox <= 1; ++ox)
            for (int oy = -1; oy <= 1; ++oy)
                if (ox || oy) rimOffsets.push_back({static_cast<float>(ox) * dx, static_cast<float>(oy) * dy});
    }
    std::vector<TextLine> lines = LayOutLines(label.Runs(), layout.pixelsPerUnit.y, label.fontSize, rect.width());
    float totalHeight = 0;
    for (const TextLine& line : lines) totalHeight += line.height;
    // Alignments count row by row through a three by three grid: 5 gives column 2 and row 1, right
    // and middle. Reordering the enum would break this.
    int anchor = static_cast<int>(label.alignment);
    int column = anchor % 3, row = anchor / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    float y = row == 0 ? rect.min.y : row == 1 ? rect.centre().y - totalHeight * 0.5f : rect.max.y - totalHeight;
    ImFont* font = ImGui::GetFont();
    for (const TextLine& line : lines) {
        float x = column == 0 ? rect.min.x : column == 1 ? rect.centre().x - line.width * 0.5f : rect.max.x - line.width;
        for (const TextRun& run : line.runs) {
            // Smaller runs are pushed down to the line's bottom edge: a 24 pixel run in a 40 pixel
            // line starts 16 lower.
            float size = static_cast<float>(run.fontSize > 0 ? run.fontSize : label.fontSize) * layout.pixelsPerUnit.y;
            ImU32 color = ToImColor(run.color, alpha);
            // Runs share a baseline at the bottom of the line.
            ImVec2 at{x, y + line.height - size};
            if (outline) {
                ImU32 rim = ToImColor(outline->effectColor, alpha);
                for (ImVec2 offset : rimOffsets)
                    ctx.drawList.AddText(font, size, {at.x + offset.x, at.y + offset.y}, rim, run.text.c_str());
            }
            ctx.drawList.AddText(font, size, at, color, run.text.c_str());
            // Bold is a second copy shifted right by a 24th of the size, at least one pixel; at 48
            // pixels the shift is 2. The advance below leaves the shift out, matching the width
            // measured in LayOutLines.
            if (run.bold) ctx.drawList.AddText(font, size, {at.x + std::max(1.0f, size / 24), at.y}, color, run.text.c_str());
            x += font->CalcTextSizeA(size, FLT_MAX, 0, run.text.c_str()).x;
        }
        y += line.height;
    }
}

// A slider or toggle without graphics of its own still shows its state.
void DrawSliderFallback(DrawContext& ctx, const Slider& slider, const Rect& screenRect, float alpha) {
    // Either graphic is enough to skip the fallback, since that graphic is drawn as an element in
    // its own right.
    if (slider.fillRect || slider.handleRect) return;
    PixelRect rect = ToPixels(screenRect, ctx.screenHeight);
    float look = slider.IsInteractable() ? 1.0f : 0.5f;
    float trackHeight = std::max(4.0f, rect.height() * 0.3f);
    ImVec2 centre = rect.centre();
    ImVec2 trackMin{rect.min.x, centre.y - trackHeight * 0.5f}, trackMax{rect.max.x, centre.y + trackHeight * 0.5f};
    ctx.drawList.AddRectFilled(trackMin, trackMax, ToImColor({0.2f, 0.2f, 0.2f, 0.8f}, alpha * look), trackHeight * 0.5f);
    // The fill ends at the knob's centre: a slider 200 pixels wide starting at x 100 with value
    // 0.25 puts both at 150.
    float valueX = rect.min.x + rect.width() * slider.normalizedValue();
    ctx.drawList.AddRectFilled(trackMin, {valueX, trackMax.y}, ToImColor({0.3f, 0.7f, 1.0f, 1}, alpha * look),
                               trackHeight * 0.5f);
    ctx.drawList.AddCircleFilled({valueX, centre.y}, rect.height() * 0.5f, ToImColor(Color::white(), alpha * look), 24);
}

void DrawToggleFallback(DrawContext& ctx, const Toggle& toggle, const Rect& screenRect, float alpha) {
    if (toggle.graphic) return;
    PixelRect rect = ToPixels(screenRect, ctx.screenHeight);
    float side = std::min(rect.width(), rect.height());
    // A square as large as fits, at the left edge and centred vertically. The mark is inset by a
    // quarter on each side, so a 20 pixel box holds a 10 pixel mark.
    ImVec2 boxMin{rect.min.x, rect.centre().y - side * 0.5f}, boxMax{rect.min.x + side, rect.centre().y + side * 0.5f};
    float look = toggle.IsInteractable() ? 1.0f : 0.5f;
    ctx.drawList.AddRectFilled(boxMin, boxMax, ToImColor(Color::white(), alpha * look), side * 0.15f);
    if (toggle.isOn)
        ctx.drawList.AddRectFilled({boxMin.x + side * 0.25f, boxMin.y + side * 0.25f},
                                   {boxMax.x - side * 0.25f, boxMax.y - side * 0.25f},
                                   ToImColor({0.15f, 0.55f, 0.25f, 1}, alpha * look), side * 0.1f);
}

void DrawElement(DrawContext& ctx, const GameObject& object, const RectTransform::ScreenLayout& parentLayout,
                 bool isRoot) {
    // Returning here drops the whole subtree, so children of an inactive object need no check of
    // their parents.
    if (!object.activeSelf()) return;
    RectTransform::ScreenLayout layout = parentLayout;
    // A root arrives with its own layout already worked out; laying it out again would place it
    // inside itself. A child without a RectTransform keeps its parent's layout.
    if (!isRoot)
        if (auto* rectTransform = object.GetComponent<RectTransform>()) layout = rectTransform->LayoutIn(parentLayout);
    // At zero only this object's components are skipped. The children are still visited, and each
    // asks for its own effective alpha.
    float alpha = CanvasGroup::EffectiveAlpha(object);
    if (alpha > 0) {
        for (auto& component : object.components()) {
            auto* behaviour = dynamic_cast<const Behaviour*>(component.get());
            if (!behaviour || !behaviour->enabled()) continue;
            if (auto* image = dynamic_cast<const Image*>(behaviour)) DrawImage(ctx, *image, layout.rect, alpha);
            else if (auto* label = dynamic_cast<const Text*>(behaviour)) DrawText(ctx, *label, layout, alpha);
            else if (auto* slider = dynamic_cast<const Slider*>(behaviour)) DrawSliderFallback(ctx, *slider, layout.rect, alpha);
            else if (auto* toggle = dynamic_cast<const Toggle*>(behaviour)) DrawToggleFallback(ctx, *toggle, layout.rect, alpha);
        }
    }
    for (Transform* child : object.transform().children()) DrawElement(ctx, child->gameObject(), layout, false);
}

}  // namespace

void DrawInterface(World& world, ImDrawList& drawList, float screenHeight) {
    DrawContext ctx{drawList, screenHeight};
    for (Canvas* canvas : Canvas::RootCanvasesInDrawOrder(world))
        DrawElement(ctx, canvas->gameObject(), RectTransform::LayoutOf(canvas->gameObject()), true);
}

void DrawMarkers(const std::vector<MarkerLabel>& markers, ImDrawList& drawList) {
    ImFont* font = ImGui::GetFont();
    for (const MarkerLabel& marker : markers) {
        // The marker's scale changes the text size, while the rim below stays 1.5 pixels wide.
        float size = 22 * marker.scale;
        ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, marker.text.c_str());
        // Centres the text on the point. No flip is done here, so screenPoint must already have y
        // running down from the top.
        ImVec2 at{marker.screenPoint.x - extent.x * 0.5f, marker.screenPoint.y - extent.y * 0.5f};
        // A dark rim keeps the number readable over any ground or unit.
        ImU32 rim = IM_COL32(0, 0, 0, 200);
        for (ImVec2 offset : {ImVec2{-1.5f, 0}, ImVec2{1.5f, 0}, ImVec2{0, -1.5f}, ImVec2{0, 1.5f}})
            drawList.AddText(font, size, {at.x + offset.x, at.y + offset.y}, rim, marker.text.c_str());
        drawList.AddText(font, size, at, ToImColor(marker.color), marker.text.c_str());
    }
}

}  // namespace skirmish::viewer
