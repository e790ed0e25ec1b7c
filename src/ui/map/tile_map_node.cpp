/*
 * Holds one frame's scene-graph nodes: a background rectangle, a list of image nodes reused by
 * position, and a texture cache keyed by `QImage::cacheKey` that records the frame in which each
 * texture was last used. A frame calls `beginFrame`, `setBackground`, then `texture` and
 * `setImage` for each piece, then `dropImageNodesFrom` and `evictTextures`. Textures belong to the
 * cache, so several image nodes can share one.
 */
#include "tile_map_node.h"

#include <QColor>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGTexture>
#include <algorithm>
#include <utility>

namespace noonstride {
namespace {

// Textures kept for tiles not drawn in the current frame.
constexpr qsizetype spareTextures = 128;

} // namespace

TileMapNode::~TileMapNode()
{
    // Image nodes do not own their textures, so each texture is deleted only here or on eviction.
    for (const TextureEntry &entry : std::as_const(m_textures))
        delete entry.texture;
}

void TileMapNode::setBackground(QQuickWindow *window, const QRectF &rect, const QColor &color)
{
    const bool isNew = !m_background;
    if (isNew)
        m_background = window->createRectangleNode();
    m_background->setRect(rect);
    m_background->setColor(color);
    // Appending the background the first time makes it the first child, drawn beneath every image
    // node.
    if (isNew)
        appendChildNode(m_background);
}

void TileMapNode::setImage(qsizetype index, QQuickWindow *window, QSGTexture *texture, const QRectF &source,
                           const QRectF &target)
{
    const bool isNew = qsizetype(m_images.size()) <= index;
    QSGImageNode *node = isNew ? window->createImageNode() : m_images[size_t(index)];
    if (isNew) {
        // The texture belongs to the cache and may also be used by other nodes.
        node->setOwnsTexture(false);
        // Linear filtering smooths scaled-up ancestors and shrunk children.
        node->setFiltering(QSGTexture::Linear);
    }
    node->setTexture(texture);
    node->setSourceRect(source);
    node->setRect(target);
    if (isNew) {
        appendChildNode(node);
        m_images.push_back(node);
    }
}

void TileMapNode::dropImageNodesFrom(qsizetype count)
{
    while (qsizetype(m_images.size()) > count) {
        QSGImageNode *node = m_images.back();
        m_images.pop_back();
        removeChildNode(node);
        delete node;
    }
}

QSGTexture *TileMapNode::texture(const QImage &image, QQuickWindow *window)
{
    // Images with the same cache key share a texture. `operator[]` makes an empty entry for a new
    // image.
    TextureEntry &entry = m_textures[image.cacheKey()];
    if (!entry.texture)
        entry.texture = window->createTextureFromImage(image);
    entry.frame = m_frame;
    return entry.texture;
}

void TileMapNode::evictTextures()
{
    const qsizetype inUse =
        std::count_if(m_textures.cbegin(), m_textures.cend(),
                      [this](const TextureEntry &entry) { return entry.frame == m_frame; });
    // Textures of the current frame are always kept, plus up to 128 others. For example, 300
    // entries with 100 in use evict 72.
    qsizetype excess = m_textures.size() - inUse - spareTextures;
    if (excess <= 0)
        return;
    std::vector<std::pair<quint64, qint64>> candidates;
    for (auto it = m_textures.cbegin(); it != m_textures.cend(); ++it) {
        if (it->frame != m_frame)
            candidates.emplace_back(it->frame, it.key());
    }
    // Sorting by frame puts the least recently drawn first; ties fall back to the key.
    std::sort(candidates.begin(), candidates.end());
    for (const auto &[frame, key] : candidates) {
        if (excess-- <= 0)
            break;
        delete m_textures.take(key).texture;
    }
}

} // namespace noonstride
