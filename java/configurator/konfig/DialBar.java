package konfig;

import java.awt.FlowLayout;
import java.util.function.Consumer;
import java.util.function.Supplier;
import javax.swing.JButton;
import javax.swing.JComboBox;
import javax.swing.JPanel;

/**
 * Dialling a number of a list on behalf of an extension: the extension, "Dial"
 * (Waehle) and "Hang up" (Auflegen). Dialling needs the device; without it the
 * bar says so. The number is dialled as the library's number filter keeps it.
 * Event dispatch thread only.
 */
final class DialBar {
  /** The longest number the device's dial request holds. */
  static final int MAX_DIGITS = 30;

  private final Context ctx;
  private final Supplier<String> number;
  private final Consumer<String> status;
  private final JComboBox<String> extension = new JComboBox<>();
  private final JPanel panel = new JPanel(new FlowLayout(FlowLayout.LEFT, 4, 0));
  private final JButton dial;
  private final JButton hangUp;

  /**
   * `prefix` starts the components' names; `number` gives the number to dial
   * (null: no row chosen); `status` shows the outcome in the page's status line.
   */
  DialBar(Context ctx, String prefix, Supplier<String> number, Consumer<String> status) {
    this.ctx = ctx;
    this.number = number;
    this.status = status;
    extension.setName(prefix + ".extension");
    dial = Texts.button("dial.dial", prefix + ".dial");
    hangUp = Texts.button("dial.hangUp", prefix + ".hangUp");
    dial.addActionListener(e -> dial());
    hangUp.addActionListener(e -> hangUp());
    panel.add(Texts.label("dial.extension", extension));
    panel.add(extension);
    panel.add(dial);
    panel.add(hangUp);
    extensionsChanged(ctx.extensions());
    ctx.onExtensions(this::extensionsChanged);
  }

  JPanel panel() {
    return panel;
  }

  /** Chooses the extension (0 to 3) that dials, e.g. the one of the row chosen. */
  void setExtension(int index) {
    if (index >= 0 && index < extension.getItemCount()) extension.setSelectedIndex(index);
  }

  /** Enables "Dial" while there is a row to dial. */
  void setEnabled(boolean rowChosen) {
    dial.setEnabled(rowChosen);
  }

  private void extensionsChanged(int n) {
    int chosen = Math.max(0, extension.getSelectedIndex());
    extension.removeAllItems();
    for (int i = 1; i <= n; i++) extension.addItem(Texts.format("dial.extensionN", i));
    extension.setSelectedIndex(Math.min(chosen, n - 1));
  }

  private boolean connected() {
    if (ctx.connection().connected()) return true;
    status.accept(Texts.get("dial.needsDevice"));
    return false;
  }

  private void dial() {
    String raw = number.get();
    String digits = raw == null ? "" : NumberFilter.filter(raw, 3);
    if (digits.isEmpty()) {
      status.accept(Texts.get("dial.noNumber"));
      return;
    }
    if (digits.length() > MAX_DIGITS) {
      status.accept(Texts.format("dial.tooLong", MAX_DIGITS));
      return;
    }
    if (!connected()) return;
    int ext = extension.getSelectedIndex();
    String shown = Texts.format("dial.extensionN", ext + 1);
    status.accept(Texts.format("dial.dialling", digits, shown));
    ctx.worker().run(Texts.format("dial.dialling", digits, shown),
        d -> d.Waehle(ext, 0, digits),
        rc -> status.accept(rc == 0 ? Texts.format("dial.dialled", digits, shown)
            : Texts.format("dial.failed", Results.describe(rc))));
  }

  private void hangUp() {
    if (!connected()) return;
    int ext = extension.getSelectedIndex();
    String shown = Texts.format("dial.extensionN", ext + 1);
    ctx.worker().run(Texts.format("dial.hangingUp", shown), d -> d.Auflegen(ext, 0),
        rc -> status.accept(rc == 1 ? Texts.format("dial.hungUp", shown)
            : Texts.get("dial.hangUpFailed")));
  }
}
