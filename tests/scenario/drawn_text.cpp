/*
 * Finds the text a widget paints by rendering it onto a paint device whose engine throws away all
 * drawing and appends the string of each text item. DrawnText makes a device the size of the
 * widget, has the widget render into it, and returns what the engine gathered. The engine lives
 * inside the device, which is built anew on each call, so text never carries over between calls.
 * The device reports fixed metrics, so the painter can lay out text without a screen.
 */
#include "drawn_text.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QWidget>

namespace kelvo::scenario {
namespace {

// A paint engine that draws nothing and keeps the text of every text item.
class TextRecordingEngine final : public QPaintEngine {
  public:
    // Claiming every feature keeps the painter from emulating operations through other calls, so
    // text arrives at drawTextItem.
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    // Returning true lets painting go ahead; every draw call except text is a no-op.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    }
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    // Appended in drawing order with no separator, so labels "a" then "b" give "ab".
    void drawTextItem(const QPointF&, const QTextItem& item) override { text += item.text(); }
    [[nodiscard]] Type type() const override { return QPaintEngine::User; }

    QString text;
};

class TextRecordingDevice final : public QPaintDevice {
  public:
    explicit TextRecordingDevice(QSize size) : size_(size) {}
    ~TextRecordingDevice() override = default;
    TextRecordingDevice(const TextRecordingDevice&) = delete;
    TextRecordingDevice& operator=(const TextRecordingDevice&) = delete;

    // A const method hands out the engine, which is why `engine_` is mutable.
    [[nodiscard]] QPaintEngine* paintEngine() const override { return &engine_; }
    [[nodiscard]] QString Text() const { return engine_.text; }

  protected:
    // Width and height come from the widget. With ratio 1, the scaled ratio is just the scale
    // factor.
    [[nodiscard]] int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

  private:
    QSize size_;
    mutable TextRecordingEngine engine_;
};

} // namespace

QString DrawnText(QWidget* widget) {
    // `widget` must not be null. render paints the widget's children too, so their text is
    // included.
    TextRecordingDevice device(widget->size());
    widget->render(&device);
    return device.Text();
}

} // namespace kelvo::scenario
