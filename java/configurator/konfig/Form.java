package konfig;

import java.awt.Font;
import java.awt.GridBagConstraints;
import java.awt.Insets;
import javax.swing.JComponent;
import javax.swing.JLabel;
import javax.swing.JPanel;

/** Lays out a page's form in a grid bag: headings, and rows of a label with its widgets. */
public final class Form {
  private final JPanel panel;
  private int row;

  /** `panel` must have a GridBagLayout. */
  public Form(JPanel panel) {
    this.panel = panel;
  }

  /** A bold heading over the rows that follow. */
  public void heading(String key) {
    JLabel h = new JLabel(Texts.get(key));
    h.setFont(h.getFont().deriveFont(Font.BOLD));
    GridBagConstraints c = at(0);
    c.gridwidth = GridBagConstraints.REMAINDER;
    c.insets = new Insets(row == 0 ? 0 : 12, 2, 4, 2);
    panel.add(h, c);
    row++;
  }

  /** A label (its mnemonic focuses the first widget) and the widgets, left to right; the label. */
  public JLabel row(String key, JComponent... widgets) {
    JLabel label = Texts.label(key, widgets.length > 0 ? focusable(widgets[0]) : null);
    panel.add(label, at(0));
    cells(widgets);
    return label;
  }

  /** A row led by a component the page made (a label of a number, a check box). */
  public void row(JComponent lead, JComponent... widgets) {
    panel.add(lead, at(0));
    cells(widgets);
  }

  /** Widgets without a label of their own, from column 1. */
  public void cells(JComponent... widgets) {
    for (int i = 0; i < widgets.length; i++) {
      GridBagConstraints c = at(i + 1);
      panel.add(widgets[i], c);
    }
    row++;
  }

  /** A cell spanning the rest of the row. */
  public void wide(JComponent widget) {
    GridBagConstraints c = at(0);
    c.gridwidth = GridBagConstraints.REMAINDER;
    c.fill = GridBagConstraints.HORIZONTAL;
    panel.add(widget, c);
    row++;
  }

  /** The widget a label's mnemonic focuses: in a {@link #line}, its first one. */
  static JComponent focusable(JComponent w) {
    if (w instanceof JPanel && w.getComponentCount() > 0 && w.getComponent(0) instanceof JComponent) {
      return (JComponent) w.getComponent(0);
    }
    return w;
  }

  /** Widgets side by side in one cell (a file name with its buttons). */
  public static JPanel line(JComponent... widgets) {
    JPanel p = new JPanel(new java.awt.FlowLayout(java.awt.FlowLayout.LEFT, 4, 0));
    for (JComponent w : widgets) p.add(w);
    return p;
  }

  private GridBagConstraints at(int column) {
    GridBagConstraints c = new GridBagConstraints();
    c.gridx = column;
    c.gridy = row;
    c.anchor = GridBagConstraints.WEST;
    c.insets = new Insets(2, 2, 2, 6);
    return c;
  }
}
