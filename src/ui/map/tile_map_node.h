#pragma once

// The scene-graph side of the tile map, living on the render thread: a background and one image node per
// quad of a frame, with the textures made from tile images kept by the image's cache key. Textures of
// tiles not drawn in a frame are kept up to a spare count, so that zooming back and forth re-uploads little.
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSGNode>
#include <vector>

class QColor;
class QQuickWindow;
class QSGImageNode;
class QSGRectangleNode;
class QSGTexture;

namespace noonstride {

class TileMapNode : public QSGNode
{
public:
    TileMapNode() = default;
    TileMapNode(const TileMapNode &) = delete;
    TileMapNode &operator=(const TileMapNode &) = delete;
    ~TileMapNode() override;

    void beginFrame() { ++m_frame; }
    void setBackground(QQuickWindow *window, const QRectF &rect, const QColor &color);
    // The index-th quad of the frame. A new node gets everything before it joins the tree: the software
    // renderer looks at a node's texture as soon as it is added.
    void setImage(qsizetype index, QQuickWindow *window, QSGTexture *texture, const QRectF &source,
                  const QRectF &target);
    void dropImageNodesFrom(qsizetype count);
    QSGTexture *texture(const QImage &image, QQuickWindow *window);
    // Called after every image node of the frame has its texture: only textures not drawn now go.
    void evictTextures();

private:
    struct TextureEntry
    {
        QSGTexture *texture = nullptr;
        quint64 frame = 0;
    };

    QSGRectangleNode *m_background = nullptr;
    std::vector<QSGImageNode *> m_images;
    QHash<qint64, TextureEntry> m_textures;
    quint64 m_frame = 0;
};

} // namespace noonstride
